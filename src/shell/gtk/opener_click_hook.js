// Links meant for a new window (target "_blank", or a click with Ctrl or Shift) open in the
// desktop's default handler instead: the web view itself never leaves the application's
// page. Every other click is left alone, as is any click the page has already cancelled.
(() => {
  const schemes = new Set(['http:', 'https:', 'mailto:', 'tel:']);
  window.addEventListener('click', (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const anchor = event.composedPath().find((node) => node.nodeName === 'A' && node.href);
    if (!anchor) return;
    if (anchor.target !== '_blank' && !event.ctrlKey && !event.shiftKey) return;
    let scheme;
    try {
      scheme = new URL(anchor.href).protocol;
    } catch {
      return;
    }
    if (!schemes.has(scheme)) return;
    event.preventDefault();
    window.webkit.messageHandlers.varaza
      .postMessage({ cmd: 'plugin:opener|open_url', args: { url: anchor.href } })
      .then((answer) => {
        if (answer && 'err' in answer) console.error('opening a link failed:', answer.err);
      });
  });
})();
