# Installing: the program as bin/ko with bin/ya beside it, its window module under lib/ko, the
# shipped data under share/ko (where an installed program looks for it), the manual page made
# from the usage screen's own option table, a desktop entry and an icon. A Debian package comes
# from the same rules.
include(GNUInstallDirs)

set(ko_packaging_dir ${PROJECT_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${ko_packaging_dir})

# The manual page's option lists come from the table the usage screen prints.
add_executable(make_man_page src/startup/tools/make_man_page.cpp src/startup/man_page.cpp
                             src/startup/usage_screen.cpp)
target_include_directories(make_man_page PRIVATE ${PROJECT_SOURCE_DIR}/src)
add_custom_command(OUTPUT ${ko_packaging_dir}/ko.1
    COMMAND make_man_page ${PROJECT_SOURCE_DIR}/packaging/ko.1.in ${ko_packaging_dir}/ko.1
            ${PROJECT_VERSION}
    DEPENDS make_man_page ${PROJECT_SOURCE_DIR}/packaging/ko.1.in VERBATIM)
add_custom_target(ko_man_page ALL DEPENDS ${ko_packaging_dir}/ko.1)
# "ya" is the same program, and its page the same page.
file(WRITE ${ko_packaging_dir}/ya.1 ".so man1/ko.1\n")
file(CREATE_LINK ko ${ko_packaging_dir}/ya SYMBOLIC)

install(TARGETS ko RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The window front end, which the program loads when it opens a window.
if(TARGET ko_window)
    install(TARGETS ko_window LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/ko)
endif()
install(FILES ${ko_packaging_dir}/ya DESTINATION ${CMAKE_INSTALL_BINDIR})
# The page of the menus is the one made at the build from its template (src/startup).
install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/ DESTINATION ${CMAKE_INSTALL_DATADIR}/ko
        REGEX "/help/menus\\.htm$" EXCLUDE)
install(FILES ${PROJECT_BINARY_DIR}/bin/help/menus.htm DESTINATION ${CMAKE_INSTALL_DATADIR}/ko/help)
install(FILES ${ko_packaging_dir}/ko.1 ${ko_packaging_dir}/ya.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/ko.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/ko.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ko)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "ko developers <ko@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "keyboard-driven full-screen text and hex editor")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
# The library dependencies are read off the program by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_OUTPUT_FILE_PREFIX ${PROJECT_BINARY_DIR}/package)
include(CPack)
