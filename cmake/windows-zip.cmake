# The zip for Windows sysops: the three programs, README.TXT (the README's Windows guide) and
# FILE_ID.DIZ, the description a board's file area shows. Only CMake and awk make it.
find_program(TOLVY_AWK awk REQUIRED)
set(TOLVY_ZIP ${PROJECT_BINARY_DIR}/tolvy${PROJECT_VERSION_MAJOR}${PROJECT_VERSION_MINOR}.zip)
set(stage ${PROJECT_BINARY_DIR}/zip)
add_custom_command(
  OUTPUT ${TOLVY_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${stage}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:tolvy> $<TARGET_FILE:tolvy-door>
          $<TARGET_FILE:tolvy-ledger> ${stage}
  COMMAND ${TOLVY_AWK} -v out=${stage}/README.TXT -v version=${PROJECT_VERSION}
          -f ${PROJECT_SOURCE_DIR}/cmake/windows-readme.awk ${PROJECT_SOURCE_DIR}/README.md
  COMMAND ${TOLVY_AWK} -v out=${stage}/FILE_ID.DIZ -f ${PROJECT_SOURCE_DIR}/cmake/crlf.awk
          ${PROJECT_SOURCE_DIR}/packaging/windows/FILE_ID.DIZ
  COMMAND ${CMAKE_COMMAND} -E rm -f ${TOLVY_ZIP}
  COMMAND ${CMAKE_COMMAND} -E chdir ${stage} ${CMAKE_COMMAND} -E tar cf ${TOLVY_ZIP} --format=zip
          FILE_ID.DIZ README.TXT tolvy.exe tolvy-door.exe tolvy-ledger.exe
  DEPENDS tolvy tolvy-door tolvy-ledger ${PROJECT_SOURCE_DIR}/README.md
          ${PROJECT_SOURCE_DIR}/packaging/windows/FILE_ID.DIZ
          ${PROJECT_SOURCE_DIR}/cmake/windows-readme.awk ${PROJECT_SOURCE_DIR}/cmake/crlf.awk
  COMMENT "Packing ${TOLVY_ZIP}"
  VERBATIM)
add_custom_target(tolvy_zip ALL DEPENDS ${TOLVY_ZIP})
