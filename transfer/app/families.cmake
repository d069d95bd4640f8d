# The fixed transfer families: prepare and refresh procedures over a session,
# the DBF engine and the transfer callbacks; the pages of the main window wire
# their controls to these.
add_library(vesk_qmt_families STATIC
  ${CMAKE_CURRENT_LIST_DIR}/grupeInit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/druzine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/familyRefresh.cpp
  ${CMAKE_CURRENT_LIST_DIR}/skupniSifranti.cpp
  ${CMAKE_CURRENT_LIST_DIR}/obrazci.cpp
  ${CMAKE_CURRENT_LIST_DIR}/parametri.cpp
  ${CMAKE_CURRENT_LIST_DIR}/analize.cpp
  ${CMAKE_CURRENT_LIST_DIR}/palete.cpp
  ${CMAKE_CURRENT_LIST_DIR}/grupe.cpp
  ${CMAKE_CURRENT_LIST_DIR}/grupe023.cpp
  ${CMAKE_CURRENT_LIST_DIR}/druzineStrani.cpp
)
target_include_directories(vesk_qmt_families PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(vesk_qmt_families PUBLIC vesk_qmt_app vesk_common vesk_db vesk_dbf Qt6::Core)

vesk_add_test(test_qmt_families
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/test_grupeInit.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/test_skupniSifranti.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/test_obrazci.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/test_parametri.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/test_analize.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/test_palete.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/test_grupe.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/test_grupe023.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/test_druzineStrani.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/test_commits.cpp
  LIBS vesk_qmt_families vesk_server_local)
target_include_directories(test_qmt_families PRIVATE ${CMAKE_CURRENT_LIST_DIR}/tests)
