// Every file of dialog templates under app/res/, one line each:
// DIALOG_SET(name) for the `const DLG_TEMPLATE_SET dialogSet_name` it
// defines.
// Included twice by dialog_templates.cpp (to declare and to list).
DIALOG_SET(afx)
DIALOG_SET(docview_dialogs)
DIALOG_SET(shell_dialogs)
DIALOG_SET(controls)
DIALOG_SET(text_dialogs)
DIALOG_SET(format_dialogs)
DIALOG_SET(panels)
DIALOG_SET(effect_dialogs)
DIALOG_SET(size_dialogs)
DIALOG_SET(texture_dialogs)
DIALOG_SET(animation_dialogs)
DIALOG_SET(panels_dialogs2)
DIALOG_SET(setup_dialogs)
DIALOG_SET(geometric_dialogs)
DIALOG_SET(curve_dialogs)
DIALOG_SET(fill_dialogs)
DIALOG_SET(color_dialogs)
DIALOG_SET(lens_dialogs)
DIALOG_SET(avi_dialogs)
DIALOG_SET(brush_dialogs)
