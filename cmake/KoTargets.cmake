# Each folder under src/ is one library, ko_<folder>, built from every .cpp file in it and in
# its sub-folders (the engine keeps its subjects in rooms of their own).
function(ko_add_library name)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${name}/*.cpp)
    set(deps)
    foreach(dep IN LISTS ARGN)
        list(APPEND deps ko_${dep})
    endforeach()
    if(sources)
        add_library(ko_${name} STATIC ${sources})
        target_include_directories(ko_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
        target_link_libraries(ko_${name} PUBLIC ${deps})
    else()
        add_library(ko_${name} INTERFACE)
        target_include_directories(ko_${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
        target_link_libraries(ko_${name} INTERFACE ${deps})
    endif()
endfunction()

# One GoogleTest executable per folder of tests/, from every *_test.cpp in it; the folder
# frontend/qt gives the target ko_frontend_qt_tests. With RECURSE the sub-folders' tests join
# the folder's executable (tests/engine mirrors the engine's rooms).
function(ko_add_tests folder)
    string(REPLACE "/" "_" target_name ${folder})
    set(pattern ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*_test.cpp)
    if(ARGV1 STREQUAL "RECURSE")
        list(REMOVE_AT ARGN 0)
        file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${pattern})
    else()
        file(GLOB sources CONFIGURE_DEPENDS ${pattern})
    endif()
    if(NOT sources)
        return()
    endif()
    add_executable(ko_${target_name}_tests ${sources} ${PROJECT_SOURCE_DIR}/tests/support/test_environment.cpp)
    target_link_libraries(ko_${target_name}_tests PRIVATE ${ARGN} GTest::gtest_main GTest::gmock)
    target_include_directories(ko_${target_name}_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
    target_compile_definitions(ko_${target_name}_tests PRIVATE
        KO_TEST_DATA_DEFAULT="${PROJECT_SOURCE_DIR}/data"
        KO_BIN_DIR_DEFAULT="${PROJECT_BINARY_DIR}/bin"
        KO_SOURCE_DIR_DEFAULT="${PROJECT_SOURCE_DIR}")
    gtest_discover_tests(ko_${target_name}_tests
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
        DISCOVERY_TIMEOUT 60)
endfunction()
