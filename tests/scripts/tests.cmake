# The folder-rules check that scripts/test runs, on a tree made to break it.
add_test(NAME scripts.FolderRules.ReportsEveryForbiddenUse
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/folder_rules_test.sh ${CMAKE_SOURCE_DIR}/scripts/check-folder-rules)

# Its check of include loops inside common/.
add_test(NAME scripts.FolderRules.ReportsIncludeCyclesInCommon
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/common_cycles_test.sh ${CMAKE_SOURCE_DIR}/scripts/check-folder-rules)

# Its check of the till's floors, on a till whose checkout and posting
# include each other.
add_test(NAME scripts.FolderRules.ReportsIncludesUpTheTillsFloors
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/till_floors_test.sh ${CMAKE_SOURCE_DIR}/scripts/check-folder-rules)

# Its check of common/'s floors, on a common/ whose lower floors include
# the ones above them.
add_test(NAME scripts.FolderRules.ReportsIncludesUpCommonsFloors
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/common_floors_test.sh ${CMAKE_SOURCE_DIR}/scripts/check-folder-rules)
