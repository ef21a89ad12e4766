# The inline renderer of entry rows: its own small library, so the journal views need not link the editor.
add_library(OstrelMarkdownInline STATIC ${CMAKE_CURRENT_LIST_DIR}/markdown_inline.cpp)
target_include_directories(OstrelMarkdownInline PUBLIC ${CMAKE_SOURCE_DIR}/host)
target_link_libraries(OstrelMarkdownInline PUBLIC OstrelScalarOffset OstrelFairglow OstrelBinding Qt6::Gui)

nuvra_add_test(markdown_inline_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/markdown_inline_test.cpp
               LIBS OstrelMarkdownInline OstrelShellTestMain)
