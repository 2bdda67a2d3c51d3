#pragma once

#include "widgets/dialog_template.h"

// Dialog template 102, the main window.
const DialogTemplate& MainDialogTemplate();
