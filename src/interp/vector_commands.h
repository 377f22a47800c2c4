// The six vector commands: set or read the current position, insert copies of a value, overwrite,
// delete, search for a run of equal elements, sort.
//
// Each writes its outcome (0, 1 or -1) into the running command's result flag when it has one and
// returns the same value. Abnormal cases leave the vector unchanged except for the clamping the
// commands define.
#pragma once

namespace interp {

short VSetInx(short sParam1, short sParam2, short sParam3);
short VAdd(short sParam1, short sParam2, short sParam3);
short VUpd(short sParam1, short sParam2, short sParam3);
short VDelete(short sParam2, short sParam3);
short VFind(short sParam1, short sParam2, short sParam3);
short VSort(short sParam2, short sParam3);

// Compares two fields' values (a vector contributes its current element): 1 when their type letters
// differ; for text the difference of the stored lengths, else the byte comparison; for other types
// 0, 1 or -1 by the working values.
short CompTwoFields(short sFirstField, short sSecondField);
// Compares elements of one vector through its current position (left at sElement2); 0 when either
// index is not an element.
short CompTwoElements(short sEmpty, short sElement1, short sElement2);
// Swaps two elements through the current position (left at sElement1).
void ExchangeElements(short sEmpty, short sElement1, short sElement2);
// Shell sort with gaps 1, 4, 13, ...; sTypeSort >= 0 ascending, negative descending.
void SortVect(short sEmpty, short sTypeSort);

}  // namespace interp
