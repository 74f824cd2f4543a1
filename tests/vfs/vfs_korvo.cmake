# vfs_korvo.cmake -- `korvo vfs` end to end: cat in both orders, ls, cp and mv across directories and packs, errors.
# Run with -DKORVO=<korvo binary> -DWORK=<scratch directory>.
file(REMOVE_RECURSE "${WORK}")
# A directory and a pack that share readme.txt with different content.
file(WRITE "${WORK}/dir/readme.txt" "directory readme\n")
file(WRITE "${WORK}/dir/notes.txt" "directory notes\n")
file(WRITE "${WORK}/dir/sub/a.txt" "a in sub\n")
file(WRITE "${WORK}/dir/sub/deep/b.txt" "b in deep\n")
file(WRITE "${WORK}/packsrc/readme.txt" "pack readme\n")
file(WRITE "${WORK}/packsrc/only_pack.txt" "only in the pack\n")
file(WRITE "${WORK}/packsrc/maps/m1.txt" "map one\n")
file(WRITE "${WORK}/packsrc/maps/deep/x.txt" "deep map\n")
set(dir "${WORK}/dir")
set(pack "${WORK}/p.vfs")

include(${CMAKE_CURRENT_LIST_DIR}/korvo_steps.cmake)

function(expect_file path content)
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "${path} is missing")
  endif()
  file(READ "${path}" got)
  if(NOT got STREQUAL content)
    message(FATAL_ERROR "${path} holds \"${got}\", wanted \"${content}\"")
  endif()
endfunction()

run(0 out pack create "${pack}" "${WORK}/packsrc")

# cat: the directory's file by default, the pack's with --pack-first; a
# name only one of them holds is found in either order; prefixes apply.
run(0 out vfs cat --mount "${dir}" --mount "${pack}" readme.txt)
expect("${out}" "^directory readme\n$")
run(0 out vfs cat --pack-first --mount "${dir}" --mount "${pack}" readme.txt)
expect("${out}" "^pack readme\n$")
run(0 out vfs cat --mount "${dir}" --mount "${pack}" only_pack.txt)
expect("${out}" "^only in the pack\n$")
run(0 out vfs cat --pack-first --mount "${dir}" --mount "${pack}" sub/deep/b.txt)
expect("${out}" "^b in deep\n$")
run(0 out vfs cat --mount "${pack}=data" "data/maps/m1.txt")
expect("${out}" "^map one\n$")
run(1 out vfs cat --mount "${pack}=data" "maps/m1.txt")
expect("${out}" "korvo: vfs cat: maps/m1.txt: not found")

# ls: a pack's files breadth first (the top's files before maps\, which
# sorts first), the start directory kept in the paths; a directory's levels
# in order (the order within one level is the platform's).
run(0 out vfs ls "${pack}" -r)
expect("${out}" "^only_pack.txt\nreadme.txt\nmaps\\\\m1.txt\nmaps\\\\deep\\\\x.txt\n$")
run(0 out vfs ls "${pack}")
expect("${out}" "^only_pack.txt\nreadme.txt\n$")
run(0 out vfs ls "${pack}" maps -r)
expect("${out}" "^maps\\\\m1.txt\nmaps\\\\deep\\\\x.txt\n$")
run(0 out vfs ls -r "${dir}")
expect("${out}" "^((readme|notes)\\.txt\n)((readme|notes)\\.txt\n)sub[\\\\/]a\\.txt\nsub[\\\\/]deep[\\\\/]b\\.txt\n$")
run(1 out vfs ls "${pack}" nowhere)
expect("${out}" "korvo: vfs ls: nowhere: not found")
run(1 out vfs ls "${WORK}/absent.vfs")
expect("${out}" "korvo: vfs ls: .*absent.vfs: not found")

# cp: directory -> a new pack (made with the folder above it), pack -> a
# directory made on the way; a target ending with a slash takes the
# source's name.
run(0 out vfs cp "${dir}" sub/a.txt "${WORK}/made/n.vfs" copied/a.txt)
run(0 out pack cat "${WORK}/made/n.vfs" "copied\\a.txt")
expect("${out}" "^a in sub\n$")
run(0 out vfs cp "${pack}" maps/m1.txt "${WORK}/out" m1copy.txt)
expect_file("${WORK}/out/m1copy.txt" "map one\n")
run(0 out vfs cp "${pack}" readme.txt "${WORK}/out" into/)
expect_file("${WORK}/out/into/readme.txt" "pack readme\n")

# mv within a directory, and within a pack (one root for both sides: the
# pack's table is stored once, with the move in it; two roots on one pack
# would each store their own table and the last would drop the moved file).
run(0 out vfs mv "${dir}" notes.txt "${dir}" moved/notes.txt)
expect_file("${dir}/moved/notes.txt" "directory notes\n")
if(EXISTS "${dir}/notes.txt")
  message(FATAL_ERROR "mv left ${dir}/notes.txt")
endif()
run(0 out vfs mv "${pack}" only_pack.txt "${pack}" kept/only.txt)
run(0 out vfs ls "${pack}" -r)
expect("${out}" "^readme.txt\nmaps\\\\m1.txt\nkept\\\\only.txt\nmaps\\\\deep\\\\x.txt\n$")
run(0 out vfs cat --mount "${pack}" kept/only.txt)
expect("${out}" "^only in the pack\n$")
# mv across file systems: the pack loses the file, the directory gains it.
run(0 out vfs mv "${pack}" maps/deep/x.txt "${WORK}/out" x.txt)
expect_file("${WORK}/out/x.txt" "deep map\n")
run(0 out vfs ls "${pack}" -r)
expect("${out}" "^readme.txt\nmaps\\\\m1.txt\nkept\\\\only.txt\n$")

# Errors: a missing name or source exits with 1 (and creates no target),
# an unregistered extension or a missing path cannot be mounted, bad
# arguments exit with 2.
run(1 out vfs cat --mount "${dir}" missing.txt)
expect("${out}" "^korvo: vfs cat: missing.txt: not found\n$")
run(1 out vfs cp "${dir}" missing.txt "${WORK}/never.vfs" x.txt)
expect("${out}" "korvo: vfs cp: missing.txt: not found")
if(EXISTS "${WORK}/never.vfs")
  message(FATAL_ERROR "a failed cp created its target")
endif()
run(1 out vfs cat --mount "${dir}/readme.txt" readme.txt)
expect("${out}" "^korvo: vfs cat: .*readme.txt: cannot be mounted: not a directory or a pack\n$")
run(1 out vfs cat --mount "${WORK}/absent" readme.txt)
expect("${out}" "korvo: vfs cat: .*absent: cannot be mounted: not found")
run(2 out vfs cat readme.txt)
run(2 out vfs cat --mount)
run(2 out vfs ls --bogus "${dir}")
run(2 out vfs ls "${dir}" a b)
run(2 out vfs cp "${dir}" a.txt "${WORK}/out")
run(2 out vfs mv)
run(2 out vfs frobnicate)
run(0 out vfs --help)
expect("${out}" "usage: korvo vfs cat")
file(REMOVE_RECURSE "${WORK}")
message("korvo vfs: all steps passed")
