// The replaceable message-box, file-dialog and address-launcher functions live with the widgets, which use
// them too.
#pragma once

#include "widgets/prompts/prompts.h"
