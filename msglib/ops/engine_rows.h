// The engine's single-function row reads: an optional scalar request, then GetNext to a row and
// a Get of its columns, row after row, with the record going to the request's direct callback.
//
//   MLRowReadRow {atom, scalar, scalarPrefix, flags, first, prefix, columns, count, nameRoom,
//                  endCode, fill}
//   - scalar: a Get whose first reply name must equal the first object over scalarPrefix
//     sub-identifiers (0: the whole name), else 0x802B; its fields go into the record, which
//     goes to the callback with 0x8023 (an answer of 1 ends with 0x8023).
//   - first: the name the first GetNext asks; a reply whose first name does not begin with its
//     first `prefix` sub-identifiers is the end (endCode to the callback with no record).
//   - columns: the Get of a row asks the row's name with its column sub-identifier (at position
//     `prefix`) set to each column's last sub-identifier; fields by position. Row names longer
//     than nameRoom, or names that do not increase, end the read with 0x802B.
//   - Each row goes to the callback with 0x8023; an answer of 1 ends the read with 0x8028.
//   - Failures of a reply go to the callback with no record; a time-out after the scalar phase
//     calls no callback (but see ML_ROWS_GET_TIMEOUT_TOLD).
#pragma once
#include "msglib/ops/engine.h"

enum : u8 {
    ML_ROWS_SCALAR_ONLY = 0x01, // the scalar is all: its delivery carries 0 and ends the read
    ML_ROWS_COUNT16 = 0x02,     // the scalar's first u32 is a count: 0 in its low 16 bits ends
    ML_ROWS_NO_GET = 0x04,      // the GetNext's first binding is the row (a column walk)
    ML_ROWS_ONE = 0x08,         // one row: delivered with 0x8022, which ends the read
    ML_ROWS_QUIET_FAILURES = 0x10, // failures call no callback
    ML_ROWS_ANSWER_ENDS = 0x20, // a row's answer 1 ends with 0x8023, any other non-zero with 0x8022;
                                // a synchronous read's end of table and failures call no callback
    ML_ROWS_GET_TIMEOUT_TOLD = 0x40, // a time-out of a row's Get goes to the callback with no record
    ML_ROWS_GET_NAMES_ROW = 0x80,    // a row's Get answered outside the first column is 0x802B,
                                     // not the end of the table
};

struct MLRowReadRow;
// Called after a row's columns were stored into the record; answers 0 or a failure.
using ML_ROW_FILL = u32 (*)(ML_TASK* task, const MLRowReadRow& read, u8* record);

struct MLRowReadRow {
    const MLAtomRow* atom;      // reply-status word, completion, record size
    const MLRequestRow* scalar; // or null
    u8 scalarPrefix;
    u8 flags;
    MLOid first;
    u8 prefix;
    const MLItem* columns;
    u8 count;
    u8 nameRoom;
    u32 endCode;                 // 0x8022, or 0x8024 for the user table
    ML_ROW_FILL fill;
};

// Runs a read; `start`, when given, is the name the first GetNext asks instead of the table's,
// or with startWithGet the row's name to read at once.
u32 MLRunRowRead(const MLGetArgs& args, ML_STEP entry, const MLRowReadRow& read, const u16* start = nullptr,
                 u16 startLength = 0, bool startWithGet = false);

// The name of the binding the row read last kept (valid in a fill hook).
const u16* MLRowName(const ML_TASK* task, u16* length);
