// The formula and window drawn over the finished picture.
#pragma once

void showparameters();
