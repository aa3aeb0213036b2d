# The add-in (addin/): the host model (a shared library, so that the host,
# the startup library and the installer share one copy), the startup
# library (shared, exporting Start) and their test.  It links nothing of
# app/ and, of the imaging library, only the platform files it uses,
# compiled position-independent for the shared library.
add_library(lw_addin_platform OBJECT
  ${PROJECT_SOURCE_DIR}/platform/binary_stream.cpp
  ${PROJECT_SOURCE_DIR}/platform/crash_simulator.cpp
  ${PROJECT_SOURCE_DIR}/platform/file_system.cpp
  ${PROJECT_SOURCE_DIR}/platform/message_host.cpp
  ${PROJECT_SOURCE_DIR}/platform/user_folders.cpp)
file(GLOB lw_addin_host_model_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/addin/host_model/*.cpp)
add_library(lw_addin_host_model SHARED ${lw_addin_host_model_sources} $<TARGET_OBJECTS:lw_addin_platform>)
foreach(target lw_addin_platform lw_addin_host_model)
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  lw_apply_options(${target})
endforeach()

file(GLOB lw_addin_startup_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/addin/startup/*.cpp)
if(lw_addin_startup_sources)
  add_library(lwxstartup SHARED ${lw_addin_startup_sources})
  target_link_libraries(lwxstartup PUBLIC lw_addin_host_model)
  lw_apply_options(lwxstartup)
endif()

file(GLOB lw_addin_test_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/addin/tests/*.cpp)
if(LW_TESTS AND lw_addin_test_sources)
  add_executable(addin_tests ${lw_addin_test_sources})
  target_link_libraries(addin_tests PRIVATE lw_addin_host_model GTest::gtest)
  if(TARGET lwxstartup)
    target_link_libraries(addin_tests PRIVATE lwxstartup)
  endif()
  lw_apply_options(addin_tests)
  add_test(NAME addin COMMAND addin_tests)
  set_tests_properties(addin PROPERTIES LABELS addin TIMEOUT 120
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR} ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endif()

# The installer: its operations without Qt, the program `tackhook` in plain
# Qt Widgets.
add_library(lw_addin_installer STATIC ${PROJECT_SOURCE_DIR}/addin/installer/tackhook.cpp)
target_link_libraries(lw_addin_installer PUBLIC lw_addin_host_model)
lw_apply_options(lw_addin_installer)
if(TARGET addin_tests)
  target_link_libraries(addin_tests PRIVATE lw_addin_installer)
endif()
if(Qt6Widgets_FOUND)
  add_library(lw_addin_installer_dialog STATIC ${PROJECT_SOURCE_DIR}/addin/installer/tackhook_dialog.cpp)
  target_link_libraries(lw_addin_installer_dialog PUBLIC lw_addin_installer Qt6::Widgets)
  lw_apply_options(lw_addin_installer_dialog)
  add_executable(tackhook ${PROJECT_SOURCE_DIR}/addin/installer/tackhook_main.cpp)
  target_link_libraries(tackhook PRIVATE lw_addin_installer_dialog)
  lw_apply_options(tackhook)
  if(TARGET addin_tests)
    target_link_libraries(addin_tests PRIVATE lw_addin_installer_dialog)
    target_compile_definitions(addin_tests PRIVATE LW_ADDIN_DIALOG=1)
  endif()
endif()
