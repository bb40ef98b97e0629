// Installs the service worker that keeps the kit working offline. Browsers
// without service workers (or pages not served over a secure origin) just
// run the kit online.
if ('serviceWorker' in navigator) {
  window.addEventListener('load', () => {
    navigator.serviceWorker.register('sw.js', { scope: './' }).catch((error) => {
      console.warn('Kit85: offline use is not available:', error);
    });
  });
}
