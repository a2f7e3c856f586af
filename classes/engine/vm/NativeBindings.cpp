/*
 * Maps each native method code to its bound function and class hook in a static array indexed by
 * code. place fills an array from binding tables, with the String bindings first; check places
 * into a scratch array to find clashes, then compares each binding's signature letters with
 * expectedSignature of every row of its code. install throws on any problem, otherwise places
 * again and swaps in the whole array. Until an install, entries_ holds only the String bindings.
 */
#include "classes/engine/vm/NativeBindings.h"

#include <array>
#include <stdexcept>

#include "classes/engine/vm/Constant.h"
#include "classes/engine/vm/NativeBindingTable.h"
#include "classes/engine/vm/StringNatives.h"

namespace {

using Entry = NativeBindings::Entry;
using Entries = NativeBindings::Entries;

// Places the tables' bindings (a real binding replaces a placeholder of its code) and
// reports what clashes.
std::vector<std::string> place(std::span<const NativeClassBindings> tables, Entries& entries) {
    std::vector<std::string> problems;
    for (const NativeClassBindings& table : tables) {
        for (const NativeBinding& binding : table.bindings) {
            // Code 0 is rejected, so slot 0 is never filled and find(0) gives null.
            if (binding.code < 1 || binding.code > NativeBindings::kMaxCode) {
                problems.push_back("native code " + std::to_string(binding.code) + " is out of range");
                continue;
            }
            Entry& entry = entries[static_cast<size_t>(binding.code)];
            // A real binding replaces a placeholder, a placeholder after a real one is dropped,
            // and two of the same kind are reported with the first kept.
            const bool newIsPlaceholder = binding.form == native::Form::Placeholder;
            if (entry.binding) {
                const bool oldIsPlaceholder = entry.binding->form == native::Form::Placeholder;
                if (newIsPlaceholder && !oldIsPlaceholder) continue;
                if (newIsPlaceholder == oldIsPlaceholder) {
                    problems.push_back("native code " + std::to_string(binding.code) + " is bound twice");
                    continue;
                }
            }
            // The slot keeps the hook of the table that placed this binding.
            entry = {&binding, table.beforeEachCall};
        }
    }
    return problems;
}

char referenceKind(std::string_view className) {
    // Only the exact String class is 'T'; every other class, builders included, is 'O'.
    return className == "java/lang/String" ? 'T' : 'O';
}

bool isReference(char letter) {
    return letter == 'T' || letter == 'A' || letter == 'O';
}

// Whether a function's letter serves a descriptor's: exactly, or an object parameter or result
// for any reference; a result may also be a string or an array where any object is wanted.
bool serves(char bound, char wanted, bool result) {
    // E.g. a bound 'O' parameter serves a wanted 'T', and a bound 'T' result serves a wanted 'O',
    // but a bound 'T' parameter does not serve a wanted 'O'.
    if (bound == wanted) return true;
    if (bound == 'O') return isReference(wanted);
    return result && wanted == 'O' && isReference(bound);
}

bool agrees(std::string_view bound, std::string_view wanted) {
    // The parentheses sit at the same positions in both, so the last letter compared is the
    // result.
    if (bound.size() != wanted.size()) return false;
    for (size_t i = 0; i < bound.size(); ++i)
        if (!serves(bound[i], wanted[i], i + 1 == bound.size())) return false;
    return true;
}

std::string rowName(const NativeMethodRow& row) {
    std::string name = "native row " + std::to_string(row.code) + " ";
    name.append(row.className).append(".").append(row.name).append(row.descriptor);
    return name;
}

// The problems of one binding against every row of its code.
void checkRows(const NativeBinding& binding, std::vector<std::string>& problems) {
    bool anyRow = false;
    for (const NativeMethodRow& row : NativeBindingTable::rows()) {
        if (row.code != binding.code) continue;
        anyRow = true;
        // Handlers and placeholders skip the descriptor checks but still count as having a row.
        if (binding.form == native::Form::Handler || binding.form == native::Form::Placeholder) continue;
        if (row.descriptor == NativeBindingTable::kAnyDescriptor ||
            row.descriptor == NativeBindingTable::kAnyOtherDescriptorReported) {
            problems.push_back(rowName(row) + ": takes any descriptor, so it needs a handler");
            continue;
        }
        // Only a method binding takes a receiver letter: 'T' for a String row, 'O' otherwise.
        const char receiver = binding.form == native::Form::Method ? referenceKind(row.className) : 0;
        const std::string wanted = NativeBindings::expectedSignature(row.descriptor, receiver);
        if (!agrees(binding.signature, wanted)) {
            problems.push_back(rowName(row) + ": the bound function is " + std::string(binding.signature) +
                               ", the row needs " + wanted);
        }
    }
    if (!anyRow) problems.push_back("native code " + std::to_string(binding.code) + " is bound but has no row");
}

std::vector<NativeClassBindings> withStringRows(std::span<const NativeClassBindings> tables) {
    // The String bindings go first and have no hook, so a later table that binds a String code
    // with a real function is reported as binding it twice.
    std::vector<NativeClassBindings> all{{StringNatives::bindings(), nullptr}};
    all.insert(all.end(), tables.begin(), tables.end());
    return all;
}

Entries withStringRowsOnly() {
    Entries made{};
    place(withStringRows({}), made);
    return made;
}

}  // namespace

NativeBindings::Entries NativeBindings::entries_ = withStringRowsOnly();

// E.g. "(Ljava/lang/String;I[B)V" with receiver 'T' gives "(TTIA)V"; a descriptor with no "("
// gives "()?".
std::string NativeBindings::expectedSignature(std::string_view desc, char receiver) {
    std::string letters = "(";
    if (receiver) letters += receiver;
    size_t i = desc.find('(');
    i = i == std::string_view::npos ? desc.size() : i + 1;
    // One letter per parameter, then the result's after ")".
    auto letterAt = [&](size_t& at) {
        if (at >= desc.size()) return '?';
        if (desc[at] == '[') {
            while (at < desc.size() && desc[at] == '[')
                ++at;
            // An object array skips to its ';' as well; with no ';' the rest of the descriptor is
            // consumed.
            if (at < desc.size() && desc[at] == 'L') at = desc.find(';', at);
            at = at == std::string_view::npos ? desc.size() : at + 1;
            return 'A';
        }
        if (desc[at] == 'L') {
            const size_t end = desc.find(';', at);
            const std::string_view name =
                desc.substr(at + 1, end == std::string_view::npos ? std::string_view::npos : end - at - 1);
            at = end == std::string_view::npos ? desc.size() : end + 1;
            return referenceKind(name);
        }
        // Short, byte and char widen to 'I'; boolean, long and void keep their letter; anything
        // else is '?'.
        const char c = desc[at++];
        switch (c) {
            case 'I':
            case 'S':
            case 'B':
            case 'C':
                return 'I';
            case 'Z':
            case 'J':
            case 'V':
                return c;
            default:
                return '?';
        }
    };
    while (i < desc.size() && desc[i] != ')')
        letters += letterAt(i);
    letters += ')';
    ++i;
    letters += letterAt(i);
    return letters;
}

std::vector<std::string> NativeBindings::check(std::span<const NativeClassBindings> tables) {
    const std::vector<NativeClassBindings> all = withStringRows(tables);
    Entries scratch{};
    // checkRows also runs on bindings that place skipped as duplicates, so each still has its
    // descriptors checked.
    std::vector<std::string> problems = place(all, scratch);
    for (const NativeClassBindings& table : all)
        for (const NativeBinding& binding : table.bindings)
            checkRows(binding, problems);
    return problems;
}

void NativeBindings::install(std::span<const NativeClassBindings> tables) {
    const std::vector<std::string> problems = check(tables);
    if (!problems.empty()) {
        std::string message = "native bindings disagree with the binding table:";
        for (const std::string& problem : problems)
            message.append("\n  ").append(problem);
        throw std::logic_error(message);
    }
    // Placing into a fresh array and assigning it whole means a throwing check leaves the earlier
    // entries untouched.
    Entries entries{};
    place(withStringRows(tables), entries);
    entries_ = entries;
}

const NativeBinding* NativeBindings::find(int32_t code) {
    if (code < 0 || code > kMaxCode) return nullptr;
    return entries_[static_cast<size_t>(code)].binding;
}

std::string_view native::Call::desc() const {
    // The method reference's descriptor when there is one, the given descriptor otherwise.
    return ref ? std::string_view(ref->memberType()) : descriptor;
}

bool NativeBindings::invokeFromArray(int32_t code, const NativeArgs& args, NativeValue& result) {
    if (code < 0 || code > kMaxCode) return false;
    const Entry& entry = entries_[static_cast<size_t>(code)];
    if (!entry.binding) return false;
    // The class hook runs before every call, not only the first.
    if (entry.before) entry.before();
    result = entry.binding->fromArray(*entry.binding, args);
    return true;
}
