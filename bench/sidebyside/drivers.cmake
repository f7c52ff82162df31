# The drivers of the side-by-side benchmark, added to the build of any tree
# (this one or an earlier commit, whose own drivers may differ or not exist):
# run-side-by-side.sh configures each tree with
#   -DCMAKE_PROJECT_Mirrowscape_INCLUDE=<this file>
# and this file, read at the project's start, adds the drivers once the tree's
# top folder has defined its targets. Each driver is built from the sources
# of the tree that holds this file, against the program (mwapp), the engine's
# sources and the test site of the tree being built, into
# <build>/sidebyside/, beside <build>/lib where the program finds its engine.
#   sbs_pictures   bench/ui-pictures/ui_pictures_bench.cpp
#   sbs_memory     bench/ui-memory/ui_memory_bench.cpp
#   sbs_upload     bench/upload-throughput/upload_throughput_bench.cpp
#   sbs_decode     bench/engine/reelvane_playback.cpp with the engine's
#                  playback core and engine_start.cpp (and the program's
#                  allocator policy, common/core/VMemoryPolicy.cpp, where the
#                  tree has it)
set(SBS_DRIVER_SOURCES ${CMAKE_CURRENT_LIST_DIR}/..)

function(sbs_add_drivers)
  set(out ${CMAKE_BINARY_DIR}/sidebyside)
  add_executable(sbs_pictures ${SBS_DRIVER_SOURCES}/ui-pictures/ui_pictures_bench.cpp)
  target_link_libraries(sbs_pictures PRIVATE mwapp)
  add_executable(sbs_memory ${SBS_DRIVER_SOURCES}/ui-memory/ui_memory_bench.cpp)
  target_link_libraries(sbs_memory PRIVATE mwapp)
  add_executable(sbs_upload ${SBS_DRIVER_SOURCES}/upload-throughput/upload_throughput_bench.cpp)
  target_link_libraries(sbs_upload PRIVATE mwappbase mw_testserver mw_fakevideosite)

  find_package(Threads REQUIRED)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(SBS_FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libswscale libswresample libavutil)
  file(GLOB engine ${CMAKE_SOURCE_DIR}/Reelvane/src/*.cpp)
  # The playback core and what it needs, without the library's interface
  # (the driver loads the built library for that).
  list(FILTER engine INCLUDE REGEX "/(PlaybackCore|EngineThreads|AudioOutput|FrameBuffers|FrameConverter|MovieInput)\\.cpp$")
  add_executable(sbs_decode ${SBS_DRIVER_SOURCES}/engine/reelvane_playback.cpp
    ${SBS_DRIVER_SOURCES}/sidebyside/engine_start.cpp ${engine})
  target_include_directories(sbs_decode PRIVATE ${CMAKE_SOURCE_DIR}/Reelvane/src ${CMAKE_SOURCE_DIR}/Reelvane/include)
  target_link_libraries(sbs_decode PRIVATE Qt5::Core Qt5::Gui Qt5::Multimedia PkgConfig::SBS_FFMPEG Threads::Threads
    ${CMAKE_DL_LIBS})
  # The policy the program sets at its start, set the same way before the
  # engine starts.
  set(policy ${CMAKE_SOURCE_DIR}/common/core/VMemoryPolicy.cpp)
  if(EXISTS ${policy})
    target_sources(sbs_decode PRIVATE ${policy})
    target_include_directories(sbs_decode PRIVATE ${CMAKE_SOURCE_DIR}/common/core)
    target_compile_definitions(sbs_decode PRIVATE SBS_PROGRAM_POLICY)
  endif()

  foreach(driver sbs_pictures sbs_memory sbs_upload sbs_decode)
    set_target_properties(${driver} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${out} AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
    add_dependencies(${driver} reelvane)
  endforeach()
endfunction()

cmake_language(DEFER CALL sbs_add_drivers)
