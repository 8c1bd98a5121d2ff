# Packs the sample app package: the files of sample/package/ and sample/ui/
# as they are, and "arc01.zip", the data archive of sample/game/ and
# sample/ui/, packed with zip -P under the password built from the key file.
#
#   cmake -DPASSWORD_TOOL=<qm_archive_password> -DKEY_FILE=<keys> -DSAMPLE_DIR=<sample> -DOUT_DIR=<out> -P PackSample.cmake
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND "${PASSWORD_TOOL}" "${KEY_FILE}" OUTPUT_VARIABLE password
                OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR password STREQUAL "")
  message(FATAL_ERROR "no archive password from ${KEY_FILE}")
endif()

file(REMOVE_RECURSE "${OUT_DIR}")
file(MAKE_DIRECTORY "${OUT_DIR}")
file(GLOB package_files "${SAMPLE_DIR}/package/*" "${SAMPLE_DIR}/ui/*")
file(COPY ${package_files} DESTINATION "${OUT_DIR}")

file(GLOB archive_files "${SAMPLE_DIR}/game/*" "${SAMPLE_DIR}/ui/*")
execute_process(COMMAND zip -q -X -j -P "${password}" "${OUT_DIR}/arc01.zip" ${archive_files}
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE "${OUT_DIR}/arc01.zip")
  message(FATAL_ERROR "zip could not pack ${OUT_DIR}/arc01.zip")
endif()
