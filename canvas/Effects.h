// Whole-frame effects: zoom and warp about the centre, scatter, mosaic and
// the row shift (the blur is in canvas/Blur.h). All work in place and
// ignore the blend mode.
#pragma once

#include "canvas/Blur.h"
#include "canvas/Mosaic.h"
#include "canvas/RowShift.h"
#include "canvas/Scatter.h"
#include "canvas/Warp.h"
#include "canvas/Zoom.h"
