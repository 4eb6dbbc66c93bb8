// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pelorin/base/Object.h"

// Comparators for the array elements: each compare() takes the addresses of
// two elements and reads them as its element type. CompP orders pointers as
// unsigned integers of pointer width.
namespace s::comp {

class CompP final : public base::IObject, public IComparator {
public:
    int compare(const void* a, const void* b) const override;
    const char16_t* className() const override { return u"s_comp_CompP"; }
    CompP* newInstance() const override { return new CompP; }
    // One instance for everybody; comparators have no state.
    static const CompP& shared();
};

class CompU08 final : public base::IObject, public IComparator {
public:
    int compare(const void* a, const void* b) const override;
    const char16_t* className() const override { return u"s_comp_CompU08"; }
    CompU08* newInstance() const override { return new CompU08; }
    static const CompU08& shared();
};

class CompS08 final : public base::IObject, public IComparator {
public:
    int compare(const void* a, const void* b) const override;
    const char16_t* className() const override { return u"s_comp_CompS08"; }
    CompS08* newInstance() const override { return new CompS08; }
    static const CompS08& shared();
};

class CompU32 final : public base::IObject, public IComparator {
public:
    int compare(const void* a, const void* b) const override;
    const char16_t* className() const override { return u"s_comp_CompU32"; }
    CompU32* newInstance() const override { return new CompU32; }
    static const CompU32& shared();
};

class CompS32 final : public base::IObject, public IComparator {
public:
    int compare(const void* a, const void* b) const override;
    const char16_t* className() const override { return u"s_comp_CompS32"; }
    CompS32* newInstance() const override { return new CompS32; }
    static const CompS32& shared();
};

} // namespace s::comp
