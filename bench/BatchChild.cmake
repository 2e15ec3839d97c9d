# The batch benchmark's child (batch_child.cpp). Kept apart so that scripts/bench.sh can build the
# same child in the tree of the build before the batch ran off the UI thread.
add_executable(bench_batch_child ${CMAKE_CURRENT_LIST_DIR}/batch_child.cpp)
target_include_directories(bench_batch_child PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(bench_batch_child PRIVATE tavo_window tavo_resources tavo_standin GTest::gtest Qt::Test Qt::GuiPrivate)
