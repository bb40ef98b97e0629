// The kit's own pages (help, terms, privacy) link back to the kit. When the
// kit opened the page, such a link returns to that tab, and this one
// closes, so that the user keeps one kit; a page reached any other way
// follows the link as usual.
document.addEventListener('click', (e) => {
  const link = e.target instanceof Element ? e.target.closest('a[href="./"]') : null;
  if (!link || e.button !== 0 || e.metaKey || e.ctrlKey || e.shiftKey || e.altKey) return;
  let kit = null;
  try {
    const o = window.opener;
    if (o && !o.closed && o.location.origin === location.origin) kit = o;
  } catch (err) {
    kit = null; // an opener of another origin
  }
  if (!kit) return;
  e.preventDefault();
  kit.focus();
  window.close();
  // A browser that keeps this tab open (it may refuse a script the close)
  // still gets to the kit.
  setTimeout(() => {
    if (!window.closed) location.href = link.href;
  }, 500);
});
