/*
 * Template helpers shared by the parser's source files. Guard runs a callback and passes any
 * Exception it throws to Fail with the given element. Keep adds an object to a keyed table and
 * hints on a duplicate key. HasRoom caps a parameter map at MaxParameters.
 */
#pragma once
// The parser's templates, shared by its source files (Parser.h declares them).

#include "core/Exception.h"
#include "utils/loaders/collada/Parser.h"

#include <utility>

namespace Nimbrel::Utils::Loaders::COLLADA {

template <class Body>
void Parser::Guard(Xml::Element* element, Body body)
{
    try {
        body();
    } catch (const Exception& error) {
        // While failing is set, the exception is rethrown unchanged instead of going to Fail.
        if (failing)
            throw;
        Fail(error.GetMessage(), element);
    }
}

template <class T>
void Parser::Keep(Table<T>& table, String key, Managed<T> object, Xml::Element* element)
{
    if (!table.Add(key, std::move(object)))
        AddHint("duplicate id '" + key + "', the later element ignored", element);
}

template <class Map>
bool Parser::HasRoom(const Map& parameters, const String& name, Xml::Element* element)
{
    if (parameters.Count() < MaxParameters || parameters.Contains(name))
        return true;
    AddHint(String::Format("more than %d parameters, this one ignored", MaxParameters), element);
    return false;
}

}  // namespace Nimbrel::Utils::Loaders::COLLADA
