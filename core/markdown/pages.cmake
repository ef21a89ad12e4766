target_sources(core_markdown PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/page_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pagefile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/page_paths.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wikilink.cpp)

nuvra_add_test(core_markdown_pages_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/pagefile_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/page_paths_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/wikilink_test.cpp
  LIBS core_markdown)
