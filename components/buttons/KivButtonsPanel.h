// A skinned panel that shows the items of its collection as a grid of equal big buttons. In
// group style the buttons are a radio group whose choice checks and runs the item's action;
// buttons can be dragged onto one another (also across panels) to swap actions and pictures.
#pragma once

#include "platform/skin/SkinButtons.h"
#include "platform/skin/SkinPanels.h"
#include "platform/skin/SkinPng.h"
#include "platform/vcl/ActnList.h"
#include "platform/vcl/DragTypes.h"

#include <functional>
#include <vector>

// Declared ahead because the collection keeps a pointer to the panel, while the panel's own class
// needs the collection.
class TKivButtonsPanel;

// The data behind one button. Its setters report a real change through Changed, which reaches the
// panel by way of the collection's Update.
class TKivButtonItem : public TCollectionItem {
public:
    explicit TKivButtonItem(TCollection* collection) : TCollectionItem(collection) {}
    void Assign(TPersistent* Source) override;

    TBasicAction* Action() const { return FAction; }
    void SetAction(TBasicAction* Value);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value);
    const std::string& SkinDataName() const { return FSkinDataName; }
    void SetSkinDataName(const std::string& Value);

private:
    // Not owned: the item stores the pointer and never deletes the action.
    TBasicAction* FAction = nullptr;
    int FImageIndex = -1;
    // Empty means that the button uses the panel's FButtonSkinName.
    std::string FSkinDataName;
};

// Tells the panel about its items on two routes: Notify reports items coming and going through
// OnItemChange, and Update asks for redraws directly.
class TKivButtonsCollection : public TCollection {
public:
    explicit TKivButtonsCollection(TKivButtonsPanel* panel);
    TKivButtonItem* Item(int index) const { return static_cast<TKivButtonItem*>(Items(index)); }
    // Taken by the panel's constructor. Assigning another handler would cut the panel off, and
    // added items would no longer get buttons.
    std::function<void(TCollectionItem* Item, TCollectionNotification Action)> OnItemChange;

protected:
    void Notify(TCollectionItem* item, TCollectionNotification action) override;
    void Update(TCollectionItem* item) override;
    virtual void DoItemChange(TCollectionItem* item, TCollectionNotification action);

private:
    // Not owned; the panel owns the collection and deletes it in its destructor.
    TKivButtonsPanel* FPanel;
};

// A button that can be dragged; its picture follows the mouse.
class TKivDragButton : public TspSkinButton {
public:
    explicit TKivDragButton(TComponent* AOwner);
    QImage GetDragImages();
};

// The drag object of a button of a buttons panel: targets receive it as the source.
class TKivDragObject : public TDragControlObject {
public:
    using TDragControlObject::TDragControlObject;
    // Handing out the object itself, not the dragged control, lets the drag handlers recognise a
    // button drag by its type and reach the button through Control.
    TObject* Source() override { return this; }
    QImage GetDragImage() override;
    TPoint GetDragImageHotSpot() override { return HotSpot; }
    TPoint HotSpot;
};

// Owns the collection and a table of buttons kept in step with it. Button indexes in this
// interface are table indexes, which can differ from an item's index once the collection is
// reordered.
class TKivButtonsPanel : public TspSkinPanel {
public:
    explicit TKivButtonsPanel(TComponent* AOwner);
    ~TKivButtonsPanel() override;

    TspPngImageList* ImageList() const { return FImageList; }
    void SetImageList(TspPngImageList* Value);
    int ButtonWidth() const { return FButtonWidth; }
    void SetButtonWidth(int Value);
    int ButtonHeight() const { return FButtonHeight; }
    void SetButtonHeight(int Value);
    int ButtonMargin() const { return FButtonMargin; }
    void SetButtonMargin(int Value);
    int Margin() const { return FMargin; }
    void SetMargin(int Value);
    bool GroupStyle() const { return FGroupStyle; }
    void SetGroupStyle(bool Value);
    // The first button that is down, or -1 when none is or group style is off.
    int ItemIndex() const;
    void SetItemIndex(int Index);
    // Raised by a mouse click and also by SetItemIndex, so a choice made in code reaches the same
    // handler.
    std::function<void(TObject* Sender, int Index)> OnButtonClick;
    // Checked on both sides of a drag: it lets buttons of this panel start one and lets them
    // accept a drop.
    bool DragButtons = false;
    TKivButtonsCollection* Items() const { return FItems; }
    // Copies the contents into the panel's own collection; the caller keeps ownership of Value.
    void SetItems(TKivButtonsCollection* Value) { FItems->Assign(Value); }

    void SetSkinData(TspSkinData* Value) override;
    // The collection's handler calls this virtual method, so an override sees items being added
    // and removed.
    virtual void ItemChange(TCollectionItem* Item, TCollectionNotification Notification);
    // Refreshes the look and size of one button, whereas the overload without an argument only
    // positions them all. A change to both needs both calls.
    void Redraw(TCollectionItem* Item);
    void Redraw();
    int CalcButtonsCountInRow() const;
    int CalcButtonsCountInCol() const;
    int IndexAt(int X, int Y) const;
    int IndexOf(TControl* Button) const;
    int IndexOfAction(TBasicAction* Action) const;
    TKivDragButton* ButtonOf(int tableIndex) const;
    int ButtonCount() const { return static_cast<int>(FButtonTable.size()); }

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void Resize() override;

private:
    struct Entry {
        // The collection item's ID, which ties the button to its item however the items are
        // ordered.
        int id;
        TKivDragButton* button;
    };
    void AddButton(TCollectionItem* Item);
    void DeleteButton(TCollectionItem* Item);
    TKivDragButton* CreateButton(TCollectionItem* Item);
    TKivDragButton* ButtonOfItem(TCollectionItem* Item) const;
    void ButtonMouseDown(TObject* Sender, TMouseButton Button, int X, int Y);
    void ButtonMouseUp(TObject* Sender, TMouseButton Button, int X, int Y);
    void ButtonMouseMove(TObject* Sender, int X, int Y);
    void ButtonDragOver(TObject* Sender, TObject* Source, bool& Accept);
    void ButtonDragDrop(TObject* Sender, TObject* Source);
    void ButtonStartDrag(TObject* Sender, TDragObject*& DragObject);

    TKivButtonsCollection* FItems;
    std::vector<Entry> FButtonTable;
    std::string FButtonSkinName = "bigtoolbutton";
    TspPngImageList* FImageList = nullptr;
    // With these defaults a grid cell, button plus gap, is 58 by 56 pixels, and the first button
    // sits at (4, 4).
    int FButtonWidth = 56, FButtonHeight = 54, FButtonMargin = 2, FMargin = 4;
    bool FGroupStyle = false;
    bool FPressed = false;
    // Keeps its value after the release, so it means something only while FPressed is true.
    int FPressIndex = -1;
    int FPressX = 0, FPressY = 0;
};
