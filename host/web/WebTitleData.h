// The data of the titles' transliteration, handed over by the page (see
// WebTitleData.cpp).
#pragma once

extern "C" {
unsigned char* gdTitleBuffer(int bytes);
int gdTitleData(int kind);
int gdTitleDataReady(int kind);
}
