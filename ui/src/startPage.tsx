import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { App } from './App';
import { startI18n } from './i18n';
import { readStoredApiKey } from './storage/storedApiKey';

const refuseContextMenu = (event: Event) => event.preventDefault();

/**
 * The page's start: the catalogue and the UI language, then the stored API key (waited for
 * about a second at most), then no context menu anywhere, then the first draw.
 */
export async function startPage(root: HTMLElement): Promise<void> {
  startI18n();
  const storedApiKey = await readStoredApiKey();
  document.addEventListener('contextmenu', refuseContextMenu);
  createRoot(root).render(
    <StrictMode>
      <App storedApiKey={storedApiKey} />
    </StrictMode>,
  );
}
