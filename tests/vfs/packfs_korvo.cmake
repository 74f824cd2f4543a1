# packfs_korvo.cmake -- `korvo pack` end to end: create, list, cat, add, rm, rmdir, extract, info.
# Run with -DKORVO=<korvo binary> -DWORK=<scratch directory>.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/src/sub/deep" "${WORK}/src/empty")
file(WRITE "${WORK}/src/a.txt" "hello pack\n")
string(REPEAT "line of text that compresses well\n" 400 long)
file(WRITE "${WORK}/src/sub/long.txt" "${long}")
file(WRITE "${WORK}/src/sub/zero.bin" "")
file(WRITE "${WORK}/src/sub/deep/c.txt" "deep\n")
set(pack "${WORK}/t.vfs")

include(${CMAKE_CURRENT_LIST_DIR}/korvo_steps.cmake)

# korvo(STATUS OUT_VAR ARGS...): `korvo pack ARGS...`.
function(korvo expect_rc out_var)
  run(${expect_rc} out pack ${ARGN})
  set(${out_var} "${out}" PARENT_SCOPE)
endfunction()

korvo(0 out create "${pack}" "${WORK}/src")
korvo(0 out list "${pack}")
# Breadth first: the top's files, then sub's, then sub\deep's; the long
# text stored compressed, the empty file as an empty zlib stream.
expect("${out}" "^a.txt\t11\t[0-9]+\nsub\\\\long.txt\t13600\t[0-9][0-9][0-9]?\nsub\\\\zero.bin\t0\t8\nsub\\\\deep\\\\c.txt\t5\t[0-9]+\n$")
korvo(0 out cat "${pack}" "sub/long.txt")
expect("${out}" "^(line of text that compresses well\n)+$")
korvo(0 out info "${pack}")
expect("${out}" "unit size\t512\nfree units\t0\nfree head\t0\ndata end\t[1-9][0-9]*\ninfoA\t0\ninfoB\t0\nlabel\t\nrecords\t7\n")
korvo(0 out add "${pack}" "${WORK}/src/a.txt" "new\\b.txt")
korvo(0 out rm "${pack}" "a.txt")
korvo(0 out rmdir "${pack}" "sub")
korvo(0 out list "${pack}")
expect("${out}" "^new\\\\b.txt\t11\t[0-9]+\n$")
korvo(0 out info "${pack}")
expect("${out}" "free units\t[1-9]")
korvo(0 out extract "${pack}" "${WORK}/out")
file(READ "${WORK}/out/new/b.txt" extracted)
expect("${extracted}" "^hello pack\n$")
korvo(1 out rm "${pack}" "missing.txt")
expect("${out}" "korvo: pack rm: missing.txt")
korvo(1 out cat "${pack}" "missing.txt")
korvo(1 out add "${WORK}/absent.vfs" "${WORK}/src/a.txt" "x")
file(REMOVE_RECURSE "${WORK}")
message("korvo pack: all steps passed")
