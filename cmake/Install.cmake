# Install rules for the programs and libraries (`cmake --install build [--prefix DIR]`; the .deb
# is made of the same rules). The install is relocatable: every program finds the libraries and
# the English set through an RPATH relative to itself, so the tree works wherever it is put.
# packaging/ installs the icons, desktop entry, manual pages, pkg-config file and user unit.
include(GNUInstallDirs)

set(LUMORA_INSTALLED_PROGRAMS lumora2 lumora2-inspect lumora2-host kt410-boardd kt410-board)
set(LUMORA_INSTALLED_LIBRARIES qm720mul kt410drv lumora2_host)

file(RELATIVE_PATH lumora_bin_to_lib ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
set_target_properties(${LUMORA_INSTALLED_PROGRAMS} PROPERTIES
                      INSTALL_RPATH "$ORIGIN/${lumora_bin_to_lib}")
# A library finds the libraries it needs beside itself (libkt410drv.so needs libqm720mul.so).
set_target_properties(${LUMORA_INSTALLED_LIBRARIES} PROPERTIES INSTALL_RPATH "$ORIGIN")

install(TARGETS ${LUMORA_INSTALLED_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS ${LUMORA_INSTALLED_LIBRARIES} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
# The C headers: the board libraries' and the host library's, in include/lumora2/.
install(FILES ${PROJECT_SOURCE_DIR}/boardsim/include/qm720mul.h
              ${PROJECT_SOURCE_DIR}/boardsim/include/kt410drv.h
              ${PROJECT_SOURCE_DIR}/tools/host/lumora2_host.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/lumora2)

# The English set, a library lumora2 loads at run time: installed beside the other libraries,
# in the folder the programs' RPATH names.
if(TARGET lumora_res_eng)
  set_target_properties(lumora_res_eng PROPERTIES INSTALL_RPATH "$ORIGIN")
  install(TARGETS lumora_res_eng LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
endif()
