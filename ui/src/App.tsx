import { useCallback, useState } from 'react';
import { CreateTab } from './create/CreateTab';
import { useCreateTab } from './create/useCreateTab';
import { Header } from './frame/Header';
import { KeyNotice } from './frame/KeyNotice';
import { keyNoticeFor } from './frame/keyNotice';
import { Tabs, type Tab } from './frame/Tabs';
import { useKeyRefused } from './frame/useKeyRefused';
import { translate } from './i18n';
import { useApiKey } from './storage/useApiKey';
import { useAdditionalExtensions, useLastFolders, usePublishSettings } from './storage/useStoredSettings';
import { useProgressEvents } from './tasks/useProgressEvents';
import { useRunners } from './tasks/useRunners';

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
 * - `create` (`useCreateTab`): the Create tab's cards, the publish progress targets, and
 *   `forgetInterrupted(galleryId)` for a gallery deleted in the Manage tab.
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
  const create = useCreateTab({
    apiKey: apiKey.key,
    publishRunner,
    settings: publishSettings.settings,
    updateSettings: publishSettings.update,
    lastFolders: lastFolders.folders,
    rememberLastFolder: lastFolders.remember,
    // The Manage tab takes these over: its Selections card, its gallery list, its active gallery.
    onPublishStarting: () => {},
    onPublishFailed: () => {},
    onPublished: () => {},
  });

  useProgressEvents(
    {
      publish: create.publishTargets,
      export: { runner: exportRunner, log: selectionLog.append },
      annotation: { runner: annotationRunner, log: selectionLog.append },
    },
    translate,
  );

  const openSettings = useCallback(() => setSettingsOpen(true), []);

  // Held here for the cards and dialogs that mount below.
  void [additionalExtensions, settingsOpen];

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
        <CreateTab cards={create.cards} />
      ) : (
        <>{/* Manage tab: the gallery list, then the Selections card. */}</>
      )}
      {/* Open dialogs, in this order: Settings, About, Licences, delete confirmation, unlock
          confirmation, conflict prompt; each draws itself in a `Modal`. */}
    </main>
  );
}
