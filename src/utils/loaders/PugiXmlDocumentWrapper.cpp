/*
 * Builds the wrapper of the document element on the first GetRoot and keeps it for later calls.
 */
#include "utils/loaders/PugiXmlDocumentWrapper.h"

#include "utils/loaders/PugiXmlWrapperElement.h"

#include <pugixml.hpp>

namespace Nimbrel::Utils::Loaders {

PugiXmlDocumentWrapper::PugiXmlDocumentWrapper(std::unique_ptr<pugi::xml_document> document, Object* text)
    : text(Share(text)), document(std::move(document))
{
}

PugiXmlDocumentWrapper::~PugiXmlDocumentWrapper() = default;

Xml::Element* PugiXmlDocumentWrapper::GetRoot()
{
    // A document without an element leaves root null, so every call searches again and returns
    // null.
    if (!root)
        if (pugi::xml_node element = document->document_element())
            root.Set(new PugiXmlWrapperElement(element.internal_object(), nullptr));
    return root.Get();
}

}  // namespace Nimbrel::Utils::Loaders
