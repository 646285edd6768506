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

# g++ 12 with AddressSanitizer and optimisation reports Boost.Asio's coroutine frames as freed by a
# mismatched delete: the frame's operator new and delete are Asio's own pair. Targets with Asio
# coroutines keep it a warning in that build only.
function(qv_asio_coroutines target)
    if(CMAKE_CXX_FLAGS MATCHES "-fsanitize=address")
        target_compile_options(${target} PRIVATE -Wno-error=mismatched-new-delete)
    endif()
endfunction()

# A program of the AddressSanitizer build starts with the project's sanitizer settings
# (cmake/asan_default_options.cpp); other builds leave it as it is.
function(qv_sanitizer_defaults target)
    if(CMAKE_CXX_FLAGS MATCHES "-fsanitize=[^ ]*address")
        target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/asan_default_options.cpp)
    endif()
endfunction()

# One GoogleTest binary per module; the test sources sit in the module's tests/ folder.
# MAIN picks the entry point: GTEST (default), QT_CORE (a QCoreApplication) or QT_WIDGETS (a QApplication).
# Every entry point puts HOME and the XDG folders in a temporary folder of the program's own.
# Usage: qv_add_test(NAME name SOURCES ... LIBS ... [MAIN QT_CORE])
function(qv_add_test)
    cmake_parse_arguments(T "" "NAME;MAIN" "SOURCES;LIBS" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    qv_strict(${T_NAME})
    qv_sanitizer_defaults(${T_NAME})
    if(T_MAIN STREQUAL "QT_CORE")
        set(main qv_test_main_core)
    elseif(T_MAIN STREQUAL "QT_WIDGETS")
        set(main qv_test_main_widgets)
    else()
        set(main qv_test_main_plain)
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
    set_property(TARGET ${M_NAME} PROPERTY QV_MODULE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    file(GLOB M_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
    if(M_TESTS)
        qv_add_test(NAME ${M_NAME}_tests SOURCES ${M_TESTS} LIBS ${M_NAME} ${M_TEST_LIBS} MAIN ${M_TEST_MAIN})
        target_compile_options(${M_NAME}_tests PRIVATE -fmacro-prefix-map=${PROJECT_SOURCE_DIR}/app/=)
    endif()
endfunction()

# Writes what the include check needs: every App module with its folder, and every target reachable from
# a module or its test binary with its own link list (one line each, fields separated by tabs).
function(qv_write_module_manifest path)
    get_property(modules GLOBAL PROPERTY QV_APP_MODULES)
    set(lines "")
    set(pending "")
    foreach(m IN LISTS modules)
        get_target_property(dir ${m} QV_MODULE_DIR)
        file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR}/app ${dir})
        string(APPEND lines "module\t${m}\t${rel}\n")
        list(APPEND pending ${m})
        if(TARGET ${m}_tests)
            string(APPEND lines "tests\t${m}_tests\t${rel}\n")
            list(APPEND pending ${m}_tests)
        endif()
    endforeach()
    set(seen "")
    while(pending)
        list(POP_FRONT pending t)
        if(t IN_LIST seen)
            continue()
        endif()
        list(APPEND seen ${t})
        get_target_property(type ${t} TYPE)
        if(type STREQUAL "INTERFACE_LIBRARY")
            get_target_property(deps ${t} INTERFACE_LINK_LIBRARIES)
        else()
            get_target_property(deps ${t} LINK_LIBRARIES)
        endif()
        set(targets "")
        foreach(d IN LISTS deps)
            string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" d "${d}")
            if(TARGET ${d})
                list(APPEND targets ${d})
                list(APPEND pending ${d})
            endif()
        endforeach()
        list(JOIN targets " " joined)
        string(APPEND lines "links\t${t}\t${joined}\n")
    endwhile()
    file(WRITE ${path} "${lines}")
endfunction()
