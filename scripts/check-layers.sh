#!/usr/bin/env bash
# Checks that every file under SRC includes only its own folder's headers and
# those of the layers below it; names each include that breaks the rule.
#   scripts/check-layers.sh SRC_DIR
set -uo pipefail
src=${1:?usage: check-layers.sh SRC_DIR}

# Bottom to top. The features share one layer and never include each other,
# except through the headers listed in cross_feature below.
layer_of() {
  case $1 in
    platform) echo 1 ;;
    base) echo 2 ;;
    config) echo 3 ;;
    gfx) echo 4 ;;
    ui) echo 5 ;;
    desktop) echo 6 ;;
    dock|menubar|notch|sources|capture|settings|plugins|update) echo 7 ;;
    shell) echo 8 ;;
    .) echo 9 ;;  # the program's entry point
    *) echo 0 ;;
  esac
}

# "feature:header" pairs: the one way a feature may reach into another.
cross_feature=(
  # The menu bar shows the plugins' items.
  "menubar:plugins/plugins.h"
  # The dock shows the plugins' items.
  "dock:plugins/plugins.h"
  # The notch keeps its own system status and temperature readers; these
  # headers include nothing else of the menu bar.
  "notch:menubar/sys_status.h"
  "notch:menubar/sensors/temps.h"
)

bad=0

# The notch process also hosts the services that feed its cards: the online
# sources, the screenshots watch, the update check and its side of plugins.
cross_feature+=(
  "notch:sources/google_source.h"
  "notch:sources/github_source.h"
  "notch:sources/media_source.h"
  "notch:capture/shot_watch.h"
  "notch:update/update.h"
  "notch:plugins/notch_plugins.h"
  "notch:plugins/notch_host.h"
  "notch:sources/mail_open.h"
)

# The plugins host sends the notch its plugins' messages under the notch's
# WM_COPYDATA codes; that header stands alone. The notch's side of plugins
# makes cards, whose record includes only the card picture of gfx.
cross_feature+=(
  "plugins:notch/app/messages.h"
  "plugins:notch/queue/toast.h"
)

# The captures the notch starts and the editor it opens on a screenshot.
cross_feature+=(
  "notch:capture/capture.h"
  "notch:capture/region_picker.h"
  "notch:capture/scroll_shot.h"
  "notch:capture/shot_editor.h"
  "notch:capture/recorder.h"
  "notch:capture/video_editor.h"
)

# The records the online sources hand the notch, and the mail address the
# mail card opens.
cross_feature+=(
  "notch:sources/mail_item.h"
  "notch:sources/task_item.h"
  "notch:sources/event_item.h"
  "notch:sources/gh_item.h"
  "notch:sources/media_state.h"
  "notch:sources/gmail_web_url.h"
)

# The settings window's action rows: the notch's rules and sounds, the sensors
# service installer, the online accounts and mail opening, the plugins host
# and the updater. Each of these headers stands alone.
cross_feature+=(
  "settings:notch/queue/notch_ini.h"
  "settings:notch/queue/sounds.h"
  "settings:menubar/sensors/sensor_service.h"
  "settings:sources/google_source.h"
  "settings:sources/google_files.h"
  "settings:sources/github_source.h"
  "settings:sources/mail_open.h"
  "settings:plugins/plugins.h"
  "settings:update/update.h"
)

while IFS= read -r -d '' file; do
  rel=${file#"$src"/}
  folder=${rel%%/*}
  [ "$folder" = "$rel" ] && folder=.
  mine=$(layer_of "$folder")
  if [ "$mine" = 0 ]; then
    echo "$rel: folder '$folder' is in no layer"
    bad=1
    continue
  fi
  lineno=0
  while IFS= read -r line; do
    lineno=$((lineno + 1))
    [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]] || continue
    inc=${BASH_REMATCH[1]}
    target=${inc%%/*}
    if [ "$target" = "$inc" ]; then
      echo "$rel:$lineno: includes \"$inc\" without its folder"
      bad=1
      continue
    fi
    theirs=$(layer_of "$target")
    if [ "$theirs" = 0 ]; then
      echo "$rel:$lineno: includes \"$inc\" from '$target', which is in no layer"
      bad=1
    elif [ "$theirs" -gt "$mine" ]; then
      echo "$rel:$lineno: includes \"$inc\": '$target' is above '$folder'"
      bad=1
    elif [ "$theirs" = 7 ] && [ "$mine" = 7 ] && [ "$target" != "$folder" ]; then
      allowed=0
      for pair in "${cross_feature[@]}"; do
        [ "$pair" = "$folder:$inc" ] && allowed=1
      done
      if [ "$allowed" = 0 ]; then
        echo "$rel:$lineno: includes \"$inc\": the feature '$folder' may not include '$target'"
        bad=1
      fi
    fi
  done < "$file"
done < <(find "$src" -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z)

if [ "$bad" != 0 ]; then
  echo "layers: includes above break the layering (platform, base, config, gfx, ui, desktop, features, shell)"
  exit 1
fi
echo "layers: every include stays within its layer or below"
