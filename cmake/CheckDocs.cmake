# The docs check: every name of the tree that README.md and docs/*.md give
# in backticks must be in the tree, and README.md, the front page, stays
# within kReadmeMostWords words (counted as `wc -w` counts them: runs of
# characters between blanks); the rest belongs in docs/. It fails with one
# line per name that is not in the tree, the document and the line named,
# and a line for a README that has grown too long.
#
#   cmake -DQM_SOURCE_DIR=<tree> -P cmake/CheckDocs.cmake
#
# What is checked (each word of a backticked span outside fenced code
# blocks; quotes, brackets and closing punctuation around a word are
# dropped):
# - a path: a word holding "/" or ending in a source file's ending (.h .cpp
#   .cmake .md .json .csv .xml .plist .txt). It must be a file or folder
#   relative to the root, to Classes/ (the game's include root) or to the
#   folder of its section (the first backticked folder of the heading above
#   it, as in "### `Classes/pets/`"); a name ending in "/" must be a folder.
#   In a name with a placeholder ("fuzz/corpus/<target>/") the part before
#   the placeholder is checked.
# - a member: a qualified name "A::b" (more qualifiers before A, and "(...)"
#   after b, are allowed). The sources must hold "A::b" (its definition
#   outside the class, or a qualified use), or a source file that declares
#   "class A", "struct A" or "namespace A" must hold the word b.
# - a name of the game's code: a word starting with ZD, QM, zd or qm (a
#   class, a function, a program). It must be a word of the sources or of the
#   build's CMake files.
# Passed over: words starting with "/" (the server's endpoints, the
# machine's paths), names under build/, run/ and RUN_FOLDER/ (what builds and
# runs write), and words with other characters (URLs, globs, JSON).
#
# A name that looks like the tree's but is not (a file the run writes into
# RUN_FOLDER, an entry of the data archive): prefer writing it in "double
# quotes", as the documents do for the archive's entries; a name that must
# stay in backticks goes in kNotInTree below, with where it lives.

cmake_minimum_required(VERSION 3.25)

if(NOT QM_SOURCE_DIR)
  message(FATAL_ERROR "usage: cmake -DQM_SOURCE_DIR=<tree> -P CheckDocs.cmake")
endif()

set(kNotInTree
  game/                  # RUN_FOLDER/game: the game's own folder
  arc/                   # RUN_FOLDER/game/arc: the copied data archive and the downloaded assets
  game/appVerInfo.json   # the app version the game last started with
  game/deployment/       # the asset manifest naming the run's server
)

set(kReadmeMostWords 1500)

set(root "${QM_SOURCE_DIR}")
set(kEnding "\\.(h|cpp|cmake|md|json|csv|xml|plist|txt)$")
set(kId "[A-Za-z_][A-Za-z0-9_]*")

# The sources: every .h and .cpp of the top folders (build/ and run/ left
# out), and the build's CMake files.
file(GLOB tops RELATIVE "${root}" "${root}/*")
set(sources "")
foreach(top IN LISTS tops)
  if(IS_DIRECTORY "${root}/${top}" AND NOT top MATCHES "^(build|run|\\..*)$")
    file(GLOB_RECURSE found "${root}/${top}/*.h" "${root}/${top}/*.cpp" "${root}/${top}/CMakeLists.txt")
    list(APPEND sources ${found})
  endif()
endforeach()
file(GLOB cmake_files "${root}/CMakeLists.txt" "${root}/cmake/*.cmake")
list(REMOVE_ITEM cmake_files "${root}/cmake/CheckDocs.cmake")
list(APPEND sources ${cmake_files})
set(index 0)
set(references "")
foreach(source IN LISTS sources)
  file(READ "${source}" content_${index})
  string(APPEND references " \"\${content_${index}}\" \"\n\"")
  math(EXPR index "${index} + 1")
endforeach()
math(EXPR last_source "${index} - 1")
# One concatenation (appending file by file would copy the whole text each
# time), then the text as its names between spaces ("a", "A::b").
cmake_language(EVAL CODE "string(CONCAT corpus ${references})")
string(REGEX REPLACE "[^A-Za-z0-9_:~]+" " " names " ${corpus} ")
unset(corpus)

# Whether A::b is declared or defined in the sources.
function(member_exists qualified out)
  string(REGEX MATCH "(${kId})::(~?${kId})$" pair "${qualified}")
  set(owner "${CMAKE_MATCH_1}")
  set(member "${CMAKE_MATCH_2}")
  foreach(form " ${owner}::${member} " ":${owner}::${member} ")
    string(FIND "${names}" "${form}" at)
    if(at GREATER -1)
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
  endforeach()
  foreach(i RANGE ${last_source})
    foreach(kind "class " "struct " "namespace ")
      string(FIND "${content_${i}}" "${kind}${owner}" at)
      if(at GREATER -1)
        string(REGEX MATCH "${kind}${owner}[^A-Za-z0-9_]" declared "${content_${i}}")
        string(REGEX MATCH "[^A-Za-z0-9_]${member}[^A-Za-z0-9_]" named "${content_${i}}")
        if(declared AND named)
          set(${out} TRUE PARENT_SCOPE)
          return()
        endif()
      endif()
    endforeach()
  endforeach()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

# Whether a path of a document is in the tree.
function(path_exists name section out)
  string(FIND "${name}" "<" placeholder)
  if(placeholder GREATER -1)
    string(SUBSTRING "${name}" 0 ${placeholder} name)
    string(FIND "${name}" "/" slash REVERSE)
    math(EXPR slash "${slash} + 1")
    string(SUBSTRING "${name}" 0 ${slash} name)
  endif()
  foreach(base "" "Classes/" "${section}")
    set(path "${root}/${base}${name}")
    if(name MATCHES "/$")
      if(IS_DIRECTORY "${path}")
        set(${out} TRUE PARENT_SCOPE)
        return()
      endif()
    elseif(EXISTS "${path}")
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

file(GLOB docs RELATIVE "${root}" "${root}/docs/*.md")
list(PREPEND docs README.md)
set(failures 0)
set(checked 0)
foreach(doc IN LISTS docs)
  file(READ "${root}/${doc}" text)
  # Lines as a list: ";", brackets and backslashes would split, join or
  # escape list items.
  string(REPLACE ";" " " text "${text}")
  string(REPLACE "[" "(" text "${text}")
  string(REPLACE "]" ")" text "${text}")
  string(REPLACE "\\" " " text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(number 0)
  set(fenced FALSE)
  set(section "")
  set(pending "")
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(line MATCHES "^ *```")
      if(fenced)
        set(fenced FALSE)
      else()
        set(fenced TRUE)
      endif()
      set(pending "")
      continue()
    endif()
    if(fenced)
      continue()
    endif()
    if(line MATCHES "^#")
      set(section "")
      string(REGEX MATCHALL "`[^`]*/`" folders "${line}")
      foreach(folder IN LISTS folders)
        string(REGEX REPLACE "^`(.*)`$" "\\1" folder "${folder}")
        if(IS_DIRECTORY "${root}/${folder}")
          set(section "${folder}")
          break()
        endif()
      endforeach()
    endif()
    # A span may go on to the next line of its paragraph.
    if(NOT pending STREQUAL "")
      if(line MATCHES "^[ \t]*$")
        set(pending "")
        continue()
      endif()
      set(line "${pending} ${line}")
      set(pending "")
    endif()
    string(REGEX MATCHALL "`" ticks "${line}")
    list(LENGTH ticks tick_count)
    math(EXPR odd "${tick_count} % 2")
    if(odd)
      set(pending "${line}")
      continue()
    endif()
    string(REGEX MATCHALL "`[^`]+`" spans "${line}")
    foreach(span IN LISTS spans)
      string(REGEX REPLACE "^`(.*)`$" "\\1" span "${span}")
      string(REGEX REPLACE "[ \t]+" ";" words "${span}")
      foreach(word IN LISTS words)
        string(REGEX REPLACE "^[\"'(]+" "" word "${word}")
        string(REGEX REPLACE "[\"'),.:]+$" "" word "${word}")
        if(word MATCHES "^(${kId}::)+~?${kId}")
          string(REGEX MATCH "^(${kId}::)+~?${kId}" word "${word}")
          member_exists("${word}" found)
          set(what "names no declaration or definition in the sources")
        elseif(word MATCHES "^(ZD|QM|zd|qm)[A-Za-z0-9_]+$")
          set(found FALSE)
          foreach(form " ${word} " " ${word}:" ":${word} " ":${word}:")
            string(FIND "${names}" "${form}" at)
            if(at GREATER -1)
              set(found TRUE)
              break()
            endif()
          endforeach()
          set(what "is no name of the sources")
        elseif(word MATCHES "^[A-Za-z0-9_.][A-Za-z0-9_.<>/+-]*$"
               AND (word MATCHES "/" OR word MATCHES "^[^/]+${kEnding}")
               AND NOT word MATCHES "^(build|run|RUN_FOLDER)(/|$)")
          if(word IN_LIST kNotInTree)
            continue()
          endif()
          path_exists("${word}" "${section}" found)
          if(section STREQUAL "")
            set(what "is no file or folder of the tree (from the root or Classes/)")
          else()
            set(what "is no file or folder of the tree (from the root, Classes/ or ${section})")
          endif()
        else()
          continue()
        endif()
        math(EXPR checked "${checked} + 1")
        if(NOT found)
          message("${doc}:${number}: `${word}` ${what}")
          math(EXPR failures "${failures} + 1")
        endif()
      endforeach()
    endforeach()
  endforeach()
endforeach()

# The README's words: each run of characters between blanks becomes one
# letter, and the letters are counted.
file(READ "${root}/README.md" readme)
string(REGEX REPLACE "[^ \t\r\n]+" "w" readme "${readme}")
string(REGEX REPLACE "[ \t\r\n]+" "" readme "${readme}")
string(LENGTH "${readme}" readme_words)
set(readme_too_long FALSE)
if(readme_words GREATER kReadmeMostWords)
  message("README.md: ${readme_words} words, more than the front page's ${kReadmeMostWords}: "
          "move what is not needed to start, run and test into docs/")
  set(readme_too_long TRUE)
endif()

if(failures GREATER 0)
  message(FATAL_ERROR "docs check: ${failures} name(s) of the documents not in the tree "
                      "(names the tree does not hold on purpose: see kNotInTree in cmake/CheckDocs.cmake)")
endif()
if(readme_too_long)
  message(FATAL_ERROR "docs check: README.md is too long")
endif()
message("docs check: ${checked} names of the documents are in the tree; README.md has ${readme_words} words "
        "(at most ${kReadmeMostWords})")
