// bgi-dialog-helper: shows one desktop dialog with GTK 3 and prints the
// user's answer. Started by the platform library for each dialog; the
// request and answer formats are described in ../dialog_helper.h.
#include <fnmatch.h>
#include <unistd.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

#include "dialogs/dialog_helper.h"

namespace {

void answer(const dialogs::Fields& fields) {
  std::cout << dialogs::format_fields(fields) << std::flush;
}

std::string field(const dialogs::Fields& fields, const std::string& key) {
  for (const auto& [k, v] : fields)
    if (k == key) return v;
  return {};
}

// Patterns such as "*.BMP;*.GIF" match whatever the case of the name, as the
// file dialogs of the other platform do (GTK 3's own patterns do not).
gboolean matches_patterns(const GtkFileFilterInfo* info, gpointer patterns) {
  if (!info->display_name) return FALSE;
  std::stringstream list(static_cast<const char*>(patterns));
  std::string pattern;
  while (std::getline(list, pattern, ';'))
    if (!pattern.empty() && fnmatch(pattern.c_str(), info->display_name, FNM_CASEFOLD) == 0) return TRUE;
  return FALSE;
}

void add_filter(GtkFileChooser* chooser, const std::string& spec) {
  const size_t tab = spec.find('\t');
  if (tab == std::string::npos) return;
  GtkFileFilter* filter = gtk_file_filter_new();
  gtk_file_filter_set_name(filter, spec.substr(0, tab).c_str());
  gchar* patterns = g_strdup(spec.substr(tab + 1).c_str());
  gtk_file_filter_add_custom(filter, GTK_FILE_FILTER_DISPLAY_NAME, matches_patterns, patterns, g_free);
  gtk_file_chooser_add_filter(chooser, filter);
}

// Typed names stay as typed: completion is offered in its list but never
// written into the field while the user is still typing.
void keep_typed_text(GtkWidget* widget, gpointer) {
  if (GTK_IS_ENTRY(widget)) {
    if (GtkEntryCompletion* completion = gtk_entry_get_completion(GTK_ENTRY(widget))) {
      gtk_entry_completion_set_inline_completion(completion, FALSE);
      gtk_entry_completion_set_inline_selection(completion, FALSE);
    }
  }
  if (GTK_IS_CONTAINER(widget)) gtk_container_forall(GTK_CONTAINER(widget), keep_typed_text, nullptr);
}

// When shown: the open dialog's location field opens at once (the chooser
// answers the "location-popup" key binding), so a path can be typed
// straight away as in the save dialog's name field.
void on_dialog_mapped(GtkWidget* dialog, gpointer open_dialog) {
  if (open_dialog) {
    GList* children = gtk_container_get_children(GTK_CONTAINER(gtk_dialog_get_content_area(GTK_DIALOG(dialog))));
    for (GList* c = children; c; c = c->next)
      if (GTK_IS_FILE_CHOOSER_WIDGET(c->data)) g_signal_emit_by_name(c->data, "location-popup", "");
    g_list_free(children);
  }
  keep_typed_text(dialog, nullptr);
}

// Escape cancels the dialog at once, also while the location field is open
// (which would otherwise only close the field).
gboolean escape_cancels(GtkWidget* dialog, GdkEventKey* event, gpointer) {
  if (event->keyval != GDK_KEY_Escape) return FALSE;
  gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
  return TRUE;
}

// The caller closed its end (it ended, or was killed): nobody waits for an
// answer any more, so the dialog goes too.
gboolean caller_gone(GIOChannel*, GIOCondition, gpointer dialog) {
  gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
  return FALSE;
}

int run_file_dialog(const dialogs::Fields& request, bool save) {
  std::string title = field(request, "title");
  if (title.empty()) title = save ? "Save As" : "Open";
  GtkWidget* dialog = gtk_file_chooser_dialog_new(title.c_str(), nullptr,
                                                  save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN,
                                                  "_Cancel", GTK_RESPONSE_CANCEL, save ? "_Save" : "_Open",
                                                  GTK_RESPONSE_ACCEPT, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  for (const auto& [key, value] : request)
    if (key == "filter") add_filter(chooser, value);
  GSList* filters = gtk_file_chooser_list_filters(chooser);
  const int wanted = std::atoi(field(request, "filter-index").c_str());
  if (GSList* chosen = g_slist_nth(filters, wanted > 0 ? wanted - 1 : 0))
    gtk_file_chooser_set_filter(chooser, GTK_FILE_FILTER(chosen->data));
  const std::string folder = field(request, "initial-dir");
  if (!folder.empty()) gtk_file_chooser_set_current_folder(chooser, folder.c_str());
  const std::string name = field(request, "initial-name");
  if (!name.empty()) {
    if (name.find('/') != std::string::npos)
      gtk_file_chooser_set_filename(chooser, name.c_str());
    else if (save)
      gtk_file_chooser_set_current_name(chooser, name.c_str());
  }
  if (save) gtk_file_chooser_set_do_overwrite_confirmation(chooser, field(request, "overwrite-prompt") == "1");

  g_signal_connect(dialog, "map", G_CALLBACK(on_dialog_mapped), GINT_TO_POINTER(save ? 0 : 1));
  g_signal_connect(dialog, "key-press-event", G_CALLBACK(escape_cancels), nullptr);
  GIOChannel* caller = g_io_channel_unix_new(STDIN_FILENO);
  g_io_add_watch(caller, static_cast<GIOCondition>(G_IO_HUP | G_IO_ERR), caller_gone, dialog);
  g_io_channel_unref(caller);
  const gint response = gtk_dialog_run(GTK_DIALOG(dialog));
  dialogs::Fields reply;
  gchar* path = response == GTK_RESPONSE_ACCEPT ? gtk_file_chooser_get_filename(chooser) : nullptr;
  if (path) {
    int index = 0;
    GtkFileFilter* current = gtk_file_chooser_get_filter(chooser);
    for (GSList* f = filters; f; f = f->next, ++index)
      if (f->data == current) break;
    reply = {{"ok", ""}, {"file", path}, {"filter-index", std::to_string(current ? index + 1 : 0)}};
    g_free(path);
  } else {
    reply = {{"cancel", ""}};
  }
  g_slist_free(filters);
  gtk_widget_destroy(dialog);
  answer(reply);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string text, line;
  while (std::getline(std::cin, line)) {
    text += line + "\n";
    if (line == "end") break;
  }
  dialogs::Fields request;
  if (!dialogs::parse_fields(text, request) || request.empty() || request.front().first != "dialog") {
    answer({{"error", "incomplete request"}});
    return 2;
  }
  if (!gtk_init_check(&argc, &argv)) {
    answer({{"error", "cannot open the display"}});
    return 1;
  }
  const std::string kind = request.front().second;
  if (kind == "file-open") return run_file_dialog(request, false);
  if (kind == "file-save") return run_file_dialog(request, true);
  answer({{"error", "unknown dialog " + kind}});
  return 2;
}
