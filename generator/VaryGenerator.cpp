#include "MidiStyleModel.h"
