target_sources(core_markdown PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/page_text.cc
  ${CMAKE_CURRENT_LIST_DIR}/pagefile.cc
  ${CMAKE_CURRENT_LIST_DIR}/page_paths.cc
  ${CMAKE_CURRENT_LIST_DIR}/wikilink.cc)

nuvra_add_test(core_markdown_pages_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/pagefile_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/tests/page_paths_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/tests/wikilink_test.cc
  LIBS core_markdown)
