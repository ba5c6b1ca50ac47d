# Sourced: prepare_wine_prefix PREFIX makes a Wine prefix for showing the
# Windows program on an X server, once, and exports WINEPREFIX and Wine's
# quiet settings. Wine's own faces have no Chinese glyphs: WenQuanYi Micro
# Hei (fonts-wqy-microhei) stands for the faces a Chinese Windows has.
prepare_wine_prefix() {
  export WINEPREFIX=$1 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  [ -f "$WINEPREFIX/kavoro-chinese-faces" ] && return 0
  mkdir -p "$(dirname "$WINEPREFIX")"
  local faces
  faces=$(mktemp --suffix=.reg)
  printf '%s\r\n' 'REGEDIT4' '' \
    '[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes]' \
    '"SimSun"="WenQuanYi Micro Hei"' '"NSimSun"="WenQuanYi Micro Hei"' \
    '"Microsoft YaHei"="WenQuanYi Micro Hei"' > "$faces"
  { wineboot --init && wine regedit "$faces" && wineserver -w; } > /dev/null 2>&1
  rm -f "$faces"
  touch "$WINEPREFIX/kavoro-chinese-faces"
}
