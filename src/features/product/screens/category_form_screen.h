/*
 * Declares the category add/edit form. It exposes its input widgets and setPicture() so callers
 * can fill the form directly, and save() returns a future that resolves to whether the category
 * was stored.
 */
#pragma once

#include "features/product/models/category.h"

#include <QFuture>
#include <QWidget>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// Creates a category or edits one: name, description, picture and active
// flag. Closes itself after a successful save.
class CategoryFormScreen : public QWidget
{
    Q_OBJECT
public:
    explicit CategoryFormScreen(std::optional<Category> category, QWidget* parent = nullptr);

    QLineEdit* nameField() const { return name_; }
    QPlainTextEdit* descriptionField() const { return description_; }
    QCheckBox* activeBox() const { return active_; }
    void setPicture(const QString& file);
    QFuture<bool> save();

signals:
    void saved();

private:
    void showPicture();

    std::optional<Category> category_;
    // Holds the newly chosen image file; nullopt means the stored picture stays unchanged.
    std::optional<QString> picked_;
    QLineEdit* name_;
    QLabel* nameError_;
    QPlainTextEdit* description_;
    QCheckBox* active_;
    QLabel* picture_;
    QPushButton* saveButton_;
    bool saving_ = false;
};
