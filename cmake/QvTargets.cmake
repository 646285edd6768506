# Shared helpers for the project's own targets.

# Warnings are errors in our own code only; generated sources are compiled by their own targets.
function(qv_strict target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
    # g++ 12 at -O3 reports out-of-bounds copies inside Boost.Multiprecision's fixed-size integers that
    # cannot happen (the size is checked before the copy) and "maybe uninitialized" members of engaged
    # std::optional values, byte copies into vectors it believes empty and overlaps inside std::string
    # concatenation; only the optimised build sees them.
    target_compile_options(${target} PRIVATE
        $<$<CONFIG:Release>:-Wno-array-bounds -Wno-stringop-overread -Wno-stringop-overflow -Wno-restrict -Wno-maybe-uninitialized>)
endfunction()

# One GoogleTest binary per module; the test sources sit in the module's tests/ folder.
# MAIN picks the entry point: GTEST (default), QT_CORE (a QCoreApplication) or QT_WIDGETS (a QApplication).
# Usage: qv_add_test(NAME name SOURCES ... LIBS ... [MAIN QT_CORE])
function(qv_add_test)
    cmake_parse_arguments(T "" "NAME;MAIN" "SOURCES;LIBS" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    qv_strict(${T_NAME})
    if(T_MAIN STREQUAL "QT_CORE")
        set(main qv_test_main_core)
    elseif(T_MAIN STREQUAL "QT_WIDGETS")
        set(main qv_test_main_widgets)
    else()
        set(main GTest::gtest_main)
    endif()
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock ${main})
    target_include_directories(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
    # No test reaches another host: each test process gets a network namespace with loopback only.
    set_target_properties(${T_NAME} PROPERTIES CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/scripts/netns-run)
    gtest_discover_tests(${T_NAME}
        DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# A module of the App library: a static, position-independent library with its own link list.
# App is the union of all modules (see app/CMakeLists.txt); tests link a module directly.
# Sources are the module folder's *.cpp (sub-folders listed in SUBDIRS too); tests are its tests/*.cpp,
# built into one test binary named <name>_tests.
# Usage: qv_app_module(NAME qv_core [SUBDIRS a b] LIBS ... [TEST_LIBS ...] [TEST_MAIN QT_CORE])
function(qv_app_module)
    cmake_parse_arguments(M "" "NAME;TEST_MAIN" "SUBDIRS;LIBS;TEST_LIBS" ${ARGN})
    set(globs ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    foreach(sub IN LISTS M_SUBDIRS)
        list(APPEND globs ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*.cpp)
    endforeach()
    file(GLOB M_SOURCES CONFIGURE_DEPENDS ${globs})
    add_library(${M_NAME} STATIC ${M_SOURCES})
    qv_strict(${M_NAME})
    target_include_directories(${M_NAME} PUBLIC ${PROJECT_SOURCE_DIR}/app)
    # Log lines name a source by its path inside app/, whatever the checkout's location.
    target_compile_options(${M_NAME} PRIVATE -fmacro-prefix-map=${PROJECT_SOURCE_DIR}/app/=)
    target_link_libraries(${M_NAME} PUBLIC ${M_LIBS})
    set_property(GLOBAL APPEND PROPERTY QV_APP_MODULES ${M_NAME})
    file(GLOB M_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
    if(M_TESTS)
        qv_add_test(NAME ${M_NAME}_tests SOURCES ${M_TESTS} LIBS ${M_NAME} ${M_TEST_LIBS} MAIN ${M_TEST_MAIN})
        target_compile_options(${M_NAME}_tests PRIVATE -fmacro-prefix-map=${PROJECT_SOURCE_DIR}/app/=)
    endif()
endfunction()
