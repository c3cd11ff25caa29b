// How the ebook preview pane looks: its bar with the device and "Aa" menus,
// the stage with the drawn device, and the page line under it. The device
// bodies are drawn with CSS from each device's measurements (devices.js).

export const PREVIEW_UI_CSS = `
:host { display: block; height: 100%; }
.pv { position: relative; display: flex; flex-direction: column; height: 100%; min-height: 0;
  font: 13px/1.35 system-ui, -apple-system, "Segoe UI", "Noto Sans", sans-serif; color: var(--ink, #23262b); }
.pv button, .pv select { font: inherit; color: inherit; }
.pv-bar { display: flex; align-items: center; gap: 6px; padding: 7px 10px; border-bottom: 1px solid var(--line, #e3e0d8); background: #f3f1ec; }
.pv-bar > button, .pv-nav > button { padding: 4px 9px; border: 1px solid var(--line, #e3e0d8); border-radius: 6px; background: #fff; cursor: pointer; }
.pv-bar > button:hover, .pv-nav > button:hover:not(:disabled) { border-color: #c9c4b8; }
.pv button:focus-visible, .pv select:focus-visible { outline: 2px solid var(--accent, #2f5d62); outline-offset: 1px; }
.pv-device { display: flex; align-items: center; gap: 6px; min-width: 0; max-width: 58%; }
.pv-device-label { white-space: nowrap; overflow: hidden; text-overflow: ellipsis; }
.pv-caret { font-size: 10px; opacity: 0.6; }
.pv-aa { font-family: Georgia, serif; font-weight: 600; }
.pv-jump { flex: 1; min-width: 0; padding: 4px 6px; border: 1px solid var(--line, #e3e0d8); border-radius: 6px; background: #fff; }
.pv-menu { position: absolute; top: 42px; left: 10px; z-index: 6; min-width: 230px; max-height: calc(100% - 56px); overflow: auto;
  padding: 6px; background: #fff; border: 1px solid var(--line, #e3e0d8); border-radius: 9px; box-shadow: 0 10px 30px rgba(0,0,0,0.18); }
.pv-menu[hidden] { display: none; }
.pv-menu h4 { margin: 8px 10px 3px; font-size: 11px; font-weight: 600; letter-spacing: 0.06em; text-transform: uppercase; color: var(--muted, #6b7078); }
.pv-menu [role=menuitemradio] { display: block; width: 100%; padding: 5px 10px; border: 0; border-radius: 5px; background: none; text-align: left; cursor: pointer; }
.pv-menu [role=menuitemradio]:hover { background: #f1efe9; }
.pv-menu [aria-checked=true] { background: #e7efee; color: var(--accent, #2f5d62); font-weight: 600; }
.pv-menu hr { margin: 6px 4px; border: 0; border-top: 1px solid var(--line, #e3e0d8); }
.pv-menu .pv-row { display: flex; gap: 4px; padding: 2px 6px 6px; }
.pv-menu .pv-row [role=menuitemradio] { flex: 1; text-align: center; padding: 5px 2px; border: 1px solid var(--line, #e3e0d8); }
.pv-reader { left: auto; right: 10px; width: 300px; }
.pv-size { font-family: Georgia, serif; line-height: 1; }
.pv-swatch { display: inline-block; width: 12px; height: 12px; margin-right: 6px; border-radius: 50%; border: 1px solid rgba(0,0,0,0.3); vertical-align: -1px; }
.pv-stage { position: relative; flex: 1; min-height: 0; display: flex; align-items: center; justify-content: center; overflow: hidden; }
.pv-fit { position: relative; flex: none; }
.pv-fit[hidden], .pv-nav[hidden], .pv-print[hidden], .pv-aa[hidden], .pv-jump[hidden] { display: none; }
.pv-frame { position: absolute; left: 0; top: 0; transform-origin: 0 0; background: var(--body, #222);
  box-shadow: 0 14px 34px rgba(0,0,0,0.28), 0 2px 6px rgba(0,0,0,0.2), inset 0 0 0 1px rgba(255,255,255,0.07); }
.pv-frame.has-rim { box-shadow: 0 14px 34px rgba(0,0,0,0.28), 0 2px 6px rgba(0,0,0,0.2), 0 0 0 3px var(--rim), 0 0 0 4px rgba(0,0,0,0.25); }
.pv-frame.frame-ereader.light { box-shadow: 0 14px 34px rgba(0,0,0,0.22), 0 2px 6px rgba(0,0,0,0.16), inset 0 0 0 1px rgba(0,0,0,0.12); }
.pv-screen { position: absolute; overflow: hidden; container-name: pvscreen; container-type: size; font-size: 16px;
  background: #fdfcfa; color: #1d1b18; cursor: default; user-select: none; -webkit-user-select: none; touch-action: pan-y; }
.frame-phone .pv-screen { border-radius: calc(var(--radius) - 10px); }
.frame-tablet .pv-screen { border-radius: 6px; }
.frame-ereader .pv-screen { border-radius: 3px; box-shadow: inset 0 0 0 1px rgba(0,0,0,0.45), inset 0 2px 7px rgba(0,0,0,0.22); }
.pv-screen.pv-paper { background: #fdfcfa; color: #1d1b18; }
.pv-screen.pv-sepia { background: #f1e6d0; color: #3b2f22; }
.pv-screen.pv-night { background: #121212; color: #d6d2ca; }
.e-ink .pv-screen.pv-paper { background: #f6f5f1; }
.e-ink #pvBook img:not(.ornament) { filter: grayscale(1); }
.pv-page { position: absolute; }
#pvBook { position: relative; box-sizing: content-box; width: 100%; height: 100%; margin: 0; padding: 0;
  column-count: 1; column-fill: auto; container-type: size; will-change: transform; }
.pv-end { height: 0; margin: 0; padding: 0; }
.pv-status, .pv-foot { position: absolute; left: 0; right: 0; display: flex; justify-content: space-between; align-items: center;
  font: 11px/1 system-ui, -apple-system, "Segoe UI", sans-serif; opacity: 0.62; pointer-events: none; white-space: nowrap; }
.pv-status { top: 0; height: 30px; padding: 0 26px; gap: 8px; }
.frame-phone .pv-status { height: 44px; padding: 0 30px; font-weight: 600; font-size: 12px; }
.frame-ereader .pv-status { justify-content: center; height: 24px; font-size: 10px; }
.pocket .pv-status, .pocket .pv-foot { display: none; }
.pv-foot { bottom: 0; height: 28px; padding: 0 26px; font-size: 10px; }
.pv-foot-title { overflow: hidden; text-overflow: ellipsis; max-width: 70%; }
.pv-battery { display: inline-block; width: 20px; height: 9px; border: 1px solid currentColor; border-radius: 2px; position: relative; }
.pv-battery::after { content: ""; position: absolute; inset: 1px 5px 1px 1px; background: currentColor; }
.pv-camera { position: absolute; background: #08080a; }
.camera-dot .pv-camera { width: 8px; height: 8px; border-radius: 50%; left: 50%; margin-left: -4px; top: calc(var(--bezel-top) / 2 - 4px); box-shadow: inset 0 0 0 2px #1c2030; }
.camera-hole .pv-camera { width: 12px; height: 12px; border-radius: 50%; left: 50%; margin-left: -6px; top: calc(var(--bezel-top) + 14px); z-index: 2; }
.camera-island .pv-camera { width: 108px; height: 30px; border-radius: 15px; left: 50%; margin-left: -54px; top: calc(var(--bezel-top) + 9px); z-index: 2; }
.pv-key { position: absolute; background: rgba(255,255,255,0.08); border-radius: 3px; }
.buttons-sides .pv-key { width: 5px; height: 64px; top: calc(50% - 32px); }
.buttons-sides .pv-key.left { left: 9px; }
.buttons-sides .pv-key.right { right: 9px; }
.buttons-below .pv-key { width: 34px; height: 9px; bottom: 17px; border-radius: 5px; background: rgba(0,0,0,0.16); }
.buttons-below .pv-key.left { left: calc(50% - 42px); }
.buttons-below .pv-key.right { right: calc(50% - 42px); }
.pv-print { position: absolute; inset: 0; display: flex; align-items: center; justify-content: center; padding: 24px; }
.pv-print-note { max-width: 260px; text-align: center; color: var(--muted, #6b7078); font-size: 14px; line-height: 1.5; }
.pv-nav { display: flex; align-items: center; gap: 6px; padding: 7px 10px; border-top: 1px solid var(--line, #e3e0d8); background: #f3f1ec; }
.pv-nav > button { min-width: 32px; padding: 3px 8px; font-size: 15px; line-height: 1.2; }
.pv-nav > button:disabled { opacity: 0.35; cursor: default; }
.pv-line { flex: 1; min-width: 0; text-align: center; white-space: nowrap; overflow: hidden; text-overflow: ellipsis; font-size: 12.5px; }
.pv-line b { font-weight: 600; }
`;
