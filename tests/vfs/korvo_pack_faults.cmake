# korvo_pack_faults.cmake -- `korvo pack` and `korvo vfs` on bad input: each failure a message that names its
# cause and status 1, never a signal; a damaged entry passed over, not the end of the listing or extraction.
# Run with -DKORVO=<korvo binary> -DWORK=<scratch directory> [-DLOW_MEMORY=ON: the build runs under rlimits].
file(REMOVE_RECURSE "${WORK}")
file(WRITE "${WORK}/src/a.txt" "first\n")
file(WRITE "${WORK}/src/b.txt" "second\n")
file(WRITE "${WORK}/src/c.txt" "third\n")
file(WRITE "${WORK}/src/sub/d.txt" "fourth\n")
file(WRITE "${WORK}/notapack.vfs" "plain text, no pack head\n")
set(pack "${WORK}/p.vfs")

include(${CMAKE_CURRENT_LIST_DIR}/korvo_steps.cmake)

run(0 out pack create "${pack}" "${WORK}/src")
set(listing "^a.txt\t6\t[0-9]+\nb.txt\t7\t[0-9]+\nc.txt\t6\t[0-9]+\nsub\\\\d.txt\t7\t[0-9]+\n$")

# What went wrong, named: (status, message, command). None of these changes the pack.
check(1 "pack list: .*missing.vfs: not found"                     pack list "${WORK}/missing.vfs")
check(1 "pack list: .*notapack.vfs: not a pack"                   pack list "${WORK}/notapack.vfs")
check(1 "pack info: .*src: is a directory"                        pack info "${WORK}/src")
check(1 "pack add: .*missing.vfs: not found"                      pack add "${WORK}/missing.vfs" "${WORK}/src/a.txt" x.txt)
check(1 "pack add: .*src/sub: is a directory"                     pack add "${pack}" "${WORK}/src/sub" x.txt)
check(1 "pack add: .*nothere.txt: not found"                      pack add "${pack}" "${WORK}/nothere.txt" x.txt)
check(1 "pack cat: missing.txt: not found"                        pack cat "${pack}" missing.txt)
check(1 "pack cat: sub: is a directory"                           pack cat "${pack}" sub)
check(1 "pack rm: missing.txt: not found"                         pack rm "${pack}" missing.txt)
check(1 "pack rm: sub: is a directory"                            pack rm "${pack}" sub)
check(1 "pack rmdir: a.txt: not a directory"                      pack rmdir "${pack}" a.txt)
check(1 "pack rmdir: nowhere: not found"                          pack rmdir "${pack}" nowhere)
check(1 "pack create: .*nothere: not found"                       pack create "${WORK}/n.vfs" "${WORK}/nothere")
check(1 "vfs cp: sub: is a directory"                             vfs cp "${pack}" sub "${WORK}/out" x.txt)
check(1 "vfs ls: .*notapack.vfs: not a pack"                      vfs ls "${WORK}/notapack.vfs")
check(1 "vfs cat: .*notapack.vfs: cannot be mounted: not a pack"  vfs cat --mount "${WORK}/notapack.vfs" a.txt)
# The disk fills at the file layer's first change: the entry's write, or
# the pack's on closing when the pack file system holds writes back.
set(korvo_launcher ${CMAKE_COMMAND} -E env KORVO_FILE_FAULT=fail:1)
check(1 "pack add: (x.txt|.*p.vfs: not stored): disk full"        pack add "${pack}" "${WORK}/src/a.txt" x.txt)
check(1 "pack create: .*: disk full"                              pack create "${WORK}/full.vfs" "${WORK}/src")
unset(korvo_launcher)
check(0 "${listing}" pack list "${pack}")

# A damaged entry: b.txt's zlib stream (second block: head, one unit, the
# block's head) loses its header. list reads only the table and shows
# every entry; extract and cat name the entry, and extract writes the rest.
file(COPY_FILE "${pack}" "${WORK}/damaged.vfs")
execute_process(COMMAND dd if=/dev/zero "of=${WORK}/damaged.vfs" bs=1 seek=684 count=2 conv=notrunc
                RESULT_VARIABLE rc ERROR_QUIET)
expect("${rc}" "^0$")
check(0 "${listing}"                        pack list "${WORK}/damaged.vfs")
check(1 "pack cat: b.txt: damaged"          pack cat "${WORK}/damaged.vfs" b.txt)
check(1 "^korvo: pack extract: b.txt: damaged\n$" pack extract "${WORK}/damaged.vfs" "${WORK}/out")
foreach(kept a.txt c.txt sub/d.txt)
  if(NOT EXISTS "${WORK}/out/${kept}")
    message(FATAL_ERROR "extract stopped before ${kept}")
  endif()
endforeach()

# A source tree a pack cannot hold as it is: refused whole before the pack
# is touched, each offending name given; the old pack stays as it was.
file(WRITE "${WORK}/clash/README.TXT" "upper\n")
file(WRITE "${WORK}/clash/readme.txt" "lower\n")
file(WRITE "${WORK}/clash/Sub/x.txt" "x\n")
file(WRITE "${WORK}/clash/sub/y.txt" "y\n")
run(1 out pack create "${pack}" "${WORK}/clash")
expect("${out}" "README.TXT and readme.txt: name refused")
expect("${out}" "Sub and sub: name refused")
# Names a Windows folder cannot hold are made only where the host can.
if(NOT WINDOWS_HOST)
  file(WRITE "${WORK}/names/colon:name.txt" "x\n")
  file(WRITE "${WORK}/names/back\\slash.txt" "x\n")
  file(WRITE "${WORK}/names/trailing." "x\n")
  string(REPEAT "d" 100 long_name)
  file(WRITE "${WORK}/names/${long_name}/${long_name}/${long_name}/last.txt" "x\n")  # 311 characters
  run(1 out pack create "${pack}" "${WORK}/names")
  foreach(name "colon:name.txt" "back\\\\slash.txt" "trailing\\." "last.txt")
    expect("${out}" "${name}: name refused")
  endforeach()
endif()
check(0 "${listing}" pack list "${pack}")

# Low memory: a file of 256 MiB of zeros stores in a few hundred KiB. Its
# listing decodes nothing, so it runs in an address space the content does
# not fit in; reading it there fails with a message, not a signal.
if(LOW_MEMORY)
  file(MAKE_DIRECTORY "${WORK}/big")
  execute_process(COMMAND truncate -s 256M "${WORK}/big/zeros.bin" RESULT_VARIABLE rc)
  expect("${rc}" "^0$")
  run(0 out pack create "${WORK}/big.vfs" "${WORK}/big")
  set(korvo_launcher prlimit --as=167772160)
  check(0 "^zeros.bin\t268435456\t[0-9]+\n$"        pack list "${WORK}/big.vfs")
  check(1 "pack add: .*zeros.bin: out of memory"     pack add "${WORK}/big.vfs" "${WORK}/big/zeros.bin" again.bin)
  check(1 "pack cat: .*out of memory"                pack cat "${WORK}/big.vfs" zeros.bin)
  check(1 "pack extract: .*out of memory"            pack extract "${WORK}/big.vfs" "${WORK}/big_out")
  unset(korvo_launcher)
endif()

file(REMOVE_RECURSE "${WORK}")
message("korvo pack faults: all steps passed")
