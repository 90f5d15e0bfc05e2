// The logger's resource text (k490al.rc), built into the program.
#pragma once

const char* LoggerResourceText();
