# Every Windows program carries a version resource, which Explorer and installers show, and a
# manifest: the Windows versions it is made for and no elevation asked (asInvoker).
enable_language(RC)

set(TOLVY_VERSION_COMMAS "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},0,0")
set(TOLVY_FILE_VERSION "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.0.0")

# tolvy_windows_resources(TARGET DESCRIPTION): the program's resources from
# packaging/windows/, made in the build directory.
function(tolvy_windows_resources target description)
  set(TOLVY_PROGRAM ${target})
  set(TOLVY_DESCRIPTION "${description}")
  set(directory ${PROJECT_BINARY_DIR}/resources)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/program.manifest.in
                 ${directory}/${target}.manifest @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/program.rc.in ${directory}/${target}.rc
                 @ONLY)
  target_sources(${target} PRIVATE ${directory}/${target}.rc)
endfunction()
