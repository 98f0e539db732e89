// A page of our own until the application's real page is built: it shows the name and
// the version, and calls any command typed into it.
import { appVersion, invoke } from '/shell-api.js';

const byId = (id) => document.getElementById(id);

appVersion().then(
  (version) => (byId('version').textContent = `Version ${version}`),
  (error) => (byId('version').textContent = `Version unknown: ${JSON.stringify(error)}`),
);

byId('call').addEventListener('submit', async (event) => {
  event.preventDefault();
  const answer = byId('answer');
  answer.className = '';
  try {
    const args = JSON.parse(byId('args').value || '{}');
    answer.textContent = JSON.stringify(await invoke(byId('command').value, args), null, 2);
  } catch (error) {
    answer.className = 'error';
    answer.textContent = error instanceof Error ? error.message : JSON.stringify(error, null, 2);
  }
});
