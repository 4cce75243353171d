// The command interpreter: one line of text, matched case-insensitively by keyword
// prefix in a fixed order of 59 keywords, runs its command. The result tells the
// script runner whether it may go on in this pass (0) or must yield (1).
// Called by the keyboard (Enter) and the script runner.
#pragma once

const int COMMAND_KEYWORD_COUNT = 59;

// line is changed in place by some commands; callers hand in a copy of their own.
int command_execute(char* line);
