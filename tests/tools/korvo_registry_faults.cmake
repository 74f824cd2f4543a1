# korvo_registry_faults.cmake -- a Korvo.ini that leads nowhere: korvo says why (a redirect loop, an empty or
# directory [361] DLL) and exits with 1 instead of trying to load what is not a library.
# Run with -DKORVO=<korvo binary> -DWORK=<scratch directory>.
file(REMOVE_RECURSE "${WORK}")
file(WRITE "${WORK}/self/Korvo.ini" "[Redirect]\nPath=${WORK}/self/Korvo.ini\n")
file(WRITE "${WORK}/ring_a.ini" "[Redirect]\nPath=${WORK}/ring_b.ini\n")
file(WRITE "${WORK}/ring_b.ini" "[Redirect]\nPath=${WORK}/ring_a.ini\n")
file(WRITE "${WORK}/empty_dll.ini" "[361]\nDLL=  \n")
file(WRITE "${WORK}/dir_dll.ini" "[361]\nDLL=${WORK}\n")
file(WRITE "${WORK}/sub/relative_dir.ini" "[361]\nDLL=.\n")

include(${CMAKE_CURRENT_LIST_DIR}/../vfs/korvo_steps.cmake)

# (status, message, command)
check(1 "leads round in a loop: .*self/Korvo.ini -> .*self/Korvo.ini\n"            --registry "${WORK}/self/Korvo.ini" components)
check(1 "leads round in a loop: .*ring_a.ini -> .*ring_b.ini -> .*ring_a.ini\n"    --registry "${WORK}/ring_a.ini" components)
check(1 "vfs ls: cannot find the factory library: .*loop"                          --registry "${WORK}/ring_a.ini" vfs ls "${WORK}")
check(1 "no \\[361\\] DLL in .*empty_dll.ini"                                      --registry "${WORK}/empty_dll.ini" components)
check(1 "factory library .*: is a directory \\(\\[361\\] DLL in .*dir_dll.ini\\)"  --registry "${WORK}/dir_dll.ini" components)
check(1 "is a directory \\(\\[361\\] DLL in .*relative_dir.ini\\)"                 --registry "${WORK}/sub/relative_dir.ini" components)

file(REMOVE_RECURSE "${WORK}")
message("korvo registry faults: all steps passed")
