import { useCallback, useState } from 'react';
import { Header } from './frame/Header';
import { KeyNotice } from './frame/KeyNotice';
import { keyNoticeFor } from './frame/keyNotice';
import { Tabs, type Tab } from './frame/Tabs';
import { useKeyRefused } from './frame/useKeyRefused';
import { translate } from './i18n';
import { useApiKey } from './storage/useApiKey';
import { useAdditionalExtensions, useLastFolders, usePublishSettings } from './storage/useStoredSettings';
import type { InterruptedPublish } from './tasks/progressRouter';
import { useProgressEvents } from './tasks/useProgressEvents';
import { useRunners } from './tasks/useRunners';

export interface PublishedGallery {
  galleryId: string;
  url: string;
}

interface AppProps {
  /** The API key the secret store held at start ("" when none). */
  storedApiKey: string;
}

/**
 * The root view. It holds every piece of the page's state for the life of the page; each area
 * keeps its share in a hook of its own, and the cards and dialogs get what they show and do as
 * props.
 *
 * What the cards and dialogs receive from here:
 * - `apiKey.key`: the key for every command and every blank test (already trimmed);
 *   the Settings field shows `apiKey.fieldText` and hands each change to `apiKey.change`.
 * - `publishSettings.settings` / `publishSettings.update(change)`: the stored watermark and
 *   output settings (saved after every change); `lastFolders.folders[which]` /
 *   `lastFolders.remember(which, folder)`; `additionalExtensions.text` / `.change(text)`.
 * - `publishRunner`, `exportRunner`, `annotationRunner` (a `TaskRunner` each: state, progress,
 *   log, error, logRef and the six operations; `followRun` ends a run from its command's
 *   answer too) and `selectionLog`; `RunnerStatus` and `LogBox` draw them.
 * - `publishedGallery` and `interruptedPublish`, set by the publish progress records.
 * - `openSettings()` for anything that opens the Settings dialog.
 */
export function App({ storedApiKey }: AppProps) {
  const [currentTab, setCurrentTab] = useState<Tab>('create');
  const [menuOpen, setMenuOpen] = useState(false);
  const [settingsOpen, setSettingsOpen] = useState(false);

  const apiKey = useApiKey(storedApiKey);
  const keyRefused = useKeyRefused(apiKey.key, apiKey.current);
  const notice = keyNoticeFor(apiKey.key, keyRefused);

  const publishSettings = usePublishSettings();
  const lastFolders = useLastFolders();
  const additionalExtensions = useAdditionalExtensions();

  const { publishRunner, exportRunner, annotationRunner, selectionLog } = useRunners();
  const [publishedGallery, setPublishedGallery] = useState<PublishedGallery | null>(null);
  const [interruptedPublish, setInterruptedPublish] = useState<InterruptedPublish | null>(null);

  useProgressEvents(
    {
      publish: {
        runner: publishRunner,
        interrupted: setInterruptedPublish,
        published: (galleryId, url) => setPublishedGallery({ galleryId, url }),
      },
      export: { runner: exportRunner, log: selectionLog.append },
      annotation: { runner: annotationRunner, log: selectionLog.append },
    },
    translate,
  );

  const openSettings = useCallback(() => setSettingsOpen(true), []);

  // Held here for the cards and dialogs that mount below.
  void [publishSettings, lastFolders, additionalExtensions, publishedGallery, interruptedPublish, settingsOpen];

  return (
    <main className="container">
      <Header
        menuOpen={menuOpen}
        onToggleMenu={() => setMenuOpen((open) => !open)}
        // The menu's list mounts here (menuOpen, setMenuOpen, openSettings, the About item).
        menuList={null}
      />
      <Tabs current={currentTab} onSelect={setCurrentTab} />
      {notice && <KeyNotice kind={notice} onOpenSettings={openSettings} />}
      {currentTab === 'create' ? (
        <>{/* Create tab: Photos, Watermark, Output size, Information, Gallery options, Publish. */}</>
      ) : (
        <>{/* Manage tab: the gallery list, then the Selections card. */}</>
      )}
      {/* Open dialogs, in this order: Settings, About, Licences, delete confirmation, unlock
          confirmation, conflict prompt; each draws itself in a `Modal`. */}
    </main>
  );
}
