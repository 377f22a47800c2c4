/*
 * Turns the plain values of a FileLayout into the pointer-based field and key lists, and copies
 * segment orders into a key catalog. The constructor sizes the image, points the data fields into
 * it, builds the segment lists and last takes pointers to those for the key list.
 */
#include "isam/file_layout.h"

namespace isam {

BoundLayout::BoundLayout(const FileLayout& layout) {
    for (const FieldSpec& f : layout.fields)
        if (f.fldtype != 'X') imageLength_ += f.fldlen;
    // The extra byte keeps the image non-empty even without data fields. The image must not be
    // resized after this, since each fldptr points into it.
    image_.assign(imageLength_ + 1, 0);
    size_t at = 0;
    for (const FieldSpec& f : layout.fields) {
        flddef d;
        d.fldtype = f.fldtype;
        d.keytype = f.keytype;
        d.dupflag = f.dupflag;
        d.fldlen = f.fldlen;
        d.fldindex = f.fldindex;
        if (f.fldtype != 'X') {
            d.fldptr = image_.data() + at;
            at += f.fldlen;
        }
        fields_.push_back(d);
    }
    fields_.push_back(flddef{});  // 'E'
    for (const KeySpec& k : layout.keys) {
        std::vector<KeySegment> segs;
        for (const SegmentSpec& s : k.segments) {
            KeySegment ks;
            ks.keytype = s.keytype;
            ks.fldoff = s.fldoff;
            ks.maxlen = s.maxlen;
            ks.descending = s.descending ? 1 : 0;
            segs.push_back(ks);
        }
        segs.push_back(KeySegment{});
        segments_.push_back(std::move(segs));
    }
    for (size_t i = 0; i < layout.keys.size(); ++i) {
        _NDXLIST n;
        n.keyn = layout.keys[i].keyn;
        n.keytype = layout.keys[i].keytype;
        // Points into segments_, so the segment lists must stay unchanged as long as keys_ is in
        // use.
        n.segptr = segments_[i].data();
        keys_.push_back(n);
    }
    keys_.push_back(_NDXLIST{0, 0, nullptr});
}

void applyLayout(const FileLayout& layout, KeyCatalog& catalog) {
    for (const KeySpec& k : layout.keys) {
        if (k.keyn >= kKeyNumberCount) continue;
        KeyOrder& o = catalog.order(k.keyn);
        // Segments from an earlier layout are dropped; a key that is not compound keeps an empty
        // list.
        o.segments.clear();
        if (baseKeyType(k.keytype) == kKeyCompound)
            for (const SegmentSpec& s : k.segments) o.segments.push_back({s.keytype, s.descending});
    }
}

}  // namespace isam
