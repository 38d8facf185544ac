#pragma once
// Studio::Dialog: a small Studio window that asks the author one question: a message and a
// row of buttons (at most three) along its bottom edge. A click on a button tells the listener which one (counted
// from 0, left to right) and closes the dialog; closing it by its title bar tells nothing.

#include "core/String.h"
#include "utils/gui/Applet.h"

namespace Nimbrel::Utils::GUI {
class Button;
class Label;
}  // namespace Nimbrel::Utils::GUI

namespace Nimbrel::Utils::Studio {

class Dialog : public GUI::Applet {
public:
    static constexpr int MaxButtons = 3;

    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void OnDialogAnswer(Dialog* dialog, int choice) = 0;
    };

    // The listener is borrowed and must outlive the dialog's clicks (the root owns both).
    Dialog(GUI::Skin* skin, Listener* listener, const String& title, const String& message,
           const char* const* buttons, int buttonCount);
    ~Dialog() override;

    // Sizes the dialog to its message and places the buttons; once it has a parent that
    // gives it a font.
    void Arrange();

    GUI::Button* GetButton(int index) const { return buttons[index]; }
    int GetButtonCount() const { return buttonCount; }
    GUI::Label* GetMessageLabel() const { return label; }
    // Tells the listener about the choice and closes, as a click on that button does.
    void Answer(int choice);

    void OnClick(Widget* sender, const Input::MouseEvent& event) override;

private:
    Listener* listener;
    GUI::Label* label = nullptr;
    GUI::Button* buttons[MaxButtons] = {};
    int buttonCount = 0;
    bool answered = false;
};

}  // namespace Nimbrel::Utils::Studio
