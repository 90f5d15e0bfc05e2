# Reads the program constants shared with the router simulator from data/msglib-constants.ini
# at configure time and writes them into the generated header msglib/mlconstants.h of the
# build tree, so that the library embeds exactly the values of the file. A change of the file
# re-runs the configuration.
set(_ini ${CMAKE_SOURCE_DIR}/data/msglib-constants.ini)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_ini})
file(STRINGS ${_ini} _lines)

set(_section "")
foreach(_line IN LISTS _lines)
  string(STRIP "${_line}" _line)
  if(_line STREQUAL "" OR _line MATCHES "^;")
    continue()
  endif()
  if(_line MATCHES "^\\[([^]]+)\\]$")
    set(_section "${CMAKE_MATCH_1}")
    continue()
  endif()
  if(_line MATCHES "^([A-Za-z0-9_]+)[ \t]*=(.*)$")
    set(_key "${CMAKE_MATCH_1}")
    string(STRIP "${CMAKE_MATCH_2}" _value)
    set(_ini_${_section}_${_key} "${_value}")
  endif()
endforeach()

# A hex byte list "C3 ED 02 ..." of exactly COUNT bytes becomes "0xC3, 0xED, 0x02, ...".
function(_ml_hex_table out key count)
  set(text "${_ini_Scrambler_${key}}")
  if(text STREQUAL "")
    message(FATAL_ERROR "${_ini}: [Scrambler] ${key} is missing")
  endif()
  string(REGEX REPLACE "[ \t]+" ";" bytes "${text}")
  list(LENGTH bytes n)
  if(NOT n EQUAL count)
    message(FATAL_ERROR "${_ini}: [Scrambler] ${key} has ${n} bytes, ${count} expected")
  endif()
  set(items "")
  foreach(b IN LISTS bytes)
    if(NOT b MATCHES "^[0-9A-Fa-f][0-9A-Fa-f]$")
      message(FATAL_ERROR "${_ini}: [Scrambler] ${key}: '${b}' is not a hex byte")
    endif()
    list(APPEND items "0x${b}")
  endforeach()
  list(JOIN items ", " joined)
  set(${out} "${joined}" PARENT_SCOPE)
endfunction()

_ml_hex_table(ML_MIX_TABLE1_BYTES MixTable1 31)
_ml_hex_table(ML_MIX_TABLE2_BYTES MixTable2 17)

# The alphabet: 64 distinct characters, none of those that the text documents give a meaning.
set(ML_RADIX64_ALPHABET "${_ini_Radix64_Alphabet}")
string(LENGTH "${ML_RADIX64_ALPHABET}" _n)
if(NOT _n EQUAL 64 OR NOT ML_RADIX64_ALPHABET MATCHES "^[A-Za-z0-9_-]+$")
  message(FATAL_ERROR "${_ini}: [Radix64] Alphabet must be 64 of A-Z a-z 0-9 - _")
endif()
foreach(_i RANGE 0 63)
  string(SUBSTRING "${ML_RADIX64_ALPHABET}" ${_i} 1 _c)
  string(FIND "${ML_RADIX64_ALPHABET}" "${_c}" _first)
  if(NOT _first EQUAL _i)
    message(FATAL_ERROR "${_ini}: [Radix64] Alphabet repeats '${_c}'")
  endif()
endforeach()

set(ML_ENTERPRISE_NUMBER "${_ini_Enterprise_Number}")
if(NOT ML_ENTERPRISE_NUMBER MATCHES "^[0-9]+$" OR ML_ENTERPRISE_NUMBER GREATER 65535)
  message(FATAL_ERROR "${_ini}: [Enterprise] Number must be a number of 0 to 65535")
endif()

set(ML_GENERATED_DIR ${CMAKE_CURRENT_BINARY_DIR}/generated)
file(CONFIGURE OUTPUT ${ML_GENERATED_DIR}/msglib/mlconstants.h @ONLY CONTENT [[
// Generated at configure time from data/msglib-constants.ini; do not edit.
// The router simulator reads the same file, so both sides use the same values.
#pragma once
#include "msglib/mltypes.h"

// First mixing table of the scrambler, indexed by (seed + i) mod 31.
inline constexpr u8 ML_MIX_TABLE1[31] = {@ML_MIX_TABLE1_BYTES@};
// Second mixing table of the scrambler, indexed by i mod 17.
inline constexpr u8 ML_MIX_TABLE2[17] = {@ML_MIX_TABLE2_BYTES@};
// Radix-64 alphabet: a character's value is its position.
inline constexpr char ML_RADIX64_ALPHABET[65] = "@ML_RADIX64_ALPHABET@";
// The maker's SNMP enterprise number: private objects live under 1.3.6.1.4.1.<number>.
inline constexpr u16 ML_ENTERPRISE_NUMBER = @ML_ENTERPRISE_NUMBER@;
]])
