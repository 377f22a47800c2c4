#pragma once
// The graphics layer in one include.

#include "pm/gpi/bitmap.h"
#include "pm/gpi/colors.h"
#include "pm/gpi/cp862.h"
#include "pm/gpi/display_frame.h"
#include "pm/gpi/drawing.h"
#include "pm/gpi/font.h"
#include "pm/gpi/gpi_types.h"
#include "pm/gpi/presentation_space.h"
#include "pm/gpi/screen.h"
#include "pm/gpi/text.h"
#include "pm/gpi/window_paint.h"
