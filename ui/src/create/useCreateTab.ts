import { publicGalleryUrl, stylePreviewUrl } from '../config';
import { translate, uiBaseLanguage } from '../i18n';
import { openUrl, type OpenDialogOptions } from '../shell';
import { chooseFolder, choosePath } from '../shell/choosePath';
import { commands } from '../shell/contract';
import { parentFolder } from '../storage/lastFolders';
import { cutWatermarkText, type PublishSettings } from '../storage/publishSettings';
import { useStore } from '../state/store';
import type { LastFoldersStore, PublishSettingsStore } from '../storage/settingsStores';
import { formatError } from '../tasks/errors';
import { followRun } from '../tasks/followRun';
import type { PublishOutcome, PublishOutcomeStore } from '../tasks/publishOutcomeStore';
import type { TaskRunner } from '../tasks/useTaskRunner';
import type { GalleryOptionsCardProps } from './GalleryOptionsCard';
import type { InformationCardProps } from './InformationCard';
import type { OutputSizeCardProps } from './OutputSizeCard';
import type { PhotosCardProps } from './PhotosCard';
import type { PublishCardProps } from './PublishCard';
import type { WatermarkCardProps } from './WatermarkCard';
import type { CreateTabStore } from './createTabStore';
import { publishArguments } from './galleryForm';
import { stylePreviewAddress } from './galleryStyles';
import { enabledExtensions, listingKey, toggleFormat } from './photoFormats';
import { canPublish } from './publishRule';
import { useCopiedFlag } from './useCopiedFlag';
import { usePhotoListing } from './usePhotoListing';
import { buildWatermarkPreset } from './watermarkPreset';

export interface CreateTabInputs {
  /** The API key as the page holds it. */
  apiKey: string;
  publishRunner: TaskRunner;
  /** Where the published gallery and the interrupted-publish warning are kept. */
  outcome: PublishOutcome;
  outcomeStore: PublishOutcomeStore;
  /** The settings as drawn; the flows read and change them in `stores.settings`. */
  settings: PublishSettings;
  stores: { tab: CreateTabStore; settings: PublishSettingsStore; lastFolders: LastFoldersStore };
  /** A publish starts: the Selections card's working state is cleared. */
  onPublishStarting(): void;
  /** The publish call failed: the gallery list is reloaded. */
  onPublishFailed(): void;
  /** A publish finished: its gallery is shown and becomes the Manage tab's active one. */
  onPublished(galleryId: string, url: string): void;
}

export interface CreateTabCards {
  photos: PhotosCardProps;
  watermark: WatermarkCardProps;
  outputSize: OutputSizeCardProps;
  information: InformationCardProps;
  options: GalleryOptionsCardProps;
  publish: PublishCardProps;
}


const logoDialog = (defaultPath: string | null): OpenDialogOptions => ({
  multiple: false,
  filters: [{ name: 'Logo PNG', extensions: ['png'] }],
  ...(defaultPath !== null && { defaultPath }),
});

const openInBrowser = (address: string) => void openUrl(address).catch(() => {});

/** The Create tab as its cards draw it, over the stores `App` holds for the life of the page. */
export function useCreateTab(inputs: CreateTabInputs) {
  const { publishRunner, settings, outcome } = inputs;
  const { setPublishedGallery, setInterruptedPublish } = inputs.outcomeStore;
  // Handlers that run after an await read the stores, not a past draw.
  const { tab, lastFolders, settings: currentSettings } = inputs.stores;
  const { sourceFolder, form } = useStore(tab);
  const listing = usePhotoListing();
  const copied = useCopiedFlag();
  const updateSettings = currentSettings.update;

  const extensions = enabledExtensions(settings.enabledFormats);
  const preset = buildWatermarkPreset(settings);
  const ready = canPublish({
    sourceFolder,
    listingPending: listing.pending,
    photoCount: listing.photos.length,
    preset,
    galleryName: form.name,
    apiKey: inputs.apiKey,
    publishRunning: publishRunner.state === 'running',
  });

  const clearPublishing = () => {
    publishRunner.reset();
    setPublishedGallery(null);
    copied.clear();
    setInterruptedPublish(null);
  };

  const pickFolder = async () => {
    const chosen = await chooseFolder(lastFolders.snapshot().source);
    if (chosen === null) return;
    tab.chooseSource(chosen);
    lastFolders.remember('source', chosen);
    listing.clearFailure();
    if (!publishRunner.isRunning()) clearPublishing();
    // Even the folder already chosen is listed again: its content may have changed since.
    listing.list(chosen, enabledExtensions(currentSettings.snapshot().enabledFormats));
  };

  const toggle = (label: string) => {
    const formats = toggleFormat(settings.enabledFormats, label);
    updateSettings({ enabledFormats: formats });
    if (sourceFolder !== null && listingKey(formats) !== listingKey(settings.enabledFormats)) {
      listing.list(sourceFolder, enabledExtensions(formats));
    }
  };

  const pickLogo = async () => {
    const chosen = await choosePath(logoDialog(lastFolders.snapshot().logo));
    if (chosen === null) return;
    updateSettings({ logoPath: chosen });
    lastFolders.remember('logo', parentFolder(chosen));
  };

  const publish = () => {
    if (!ready || preset === null || sourceFolder === null || publishRunner.isRunning()) return;
    publishRunner.start(0);
    setPublishedGallery(null);
    copied.clear();
    setInterruptedPublish(null);
    inputs.onPublishStarting();
    tab.runFolder = sourceFolder;
    const call = commands.publishGallery(
      publishArguments(form, {
        publicBaseUrl: publicGalleryUrl,
        sourceFolder,
        extensions,
        preset,
        apiKey: inputs.apiKey,
      }),
    );
    call.catch(() => inputs.onPublishFailed());
    // Should the `finished` record never arrive, the answer carries the same two values.
    void followRun(publishRunner, call, (result) => {
      publishRunner.finish(translate('publish.logFinished'));
      inputs.onPublished(result.galleryId, result.url);
    });
  };

  const changeForm = tab.changeForm;

  const previewAddress = stylePreviewAddress(stylePreviewUrl, form.style, uiBaseLanguage());
  const cards: CreateTabCards = {
    photos: {
      sourceFolder,
      enabledFormats: settings.enabledFormats,
      photoCount: listing.photos.length,
      listingErrorMessage: listing.failure && formatError(translate, listing.failure.error),
      onPickFolder: () => void pickFolder(),
      onToggleFormat: toggle,
    },
    watermark: {
      settings,
      onChange: (change) =>
        updateSettings(
          change.text === undefined ? change : { ...change, text: cutWatermarkText(change.text) },
        ),
      onPickLogo: () => void pickLogo(),
    },
    outputSize: {
      maxDimension: settings.maxDimension,
      onChange: (maxDimension) => updateSettings({ maxDimension }),
    },
    information: { form, onChange: changeForm },
    options: { form, stylePreviewAddress: previewAddress, onChange: changeForm, onOpenUrl: openInBrowser },
    publish: {
      runner: publishRunner,
      logRef: publishRunner.logRef,
      enabled: ready,
      interrupted: outcome.interruptedPublish,
      shareLink: outcome.publishedGallery?.url ?? null,
      copied: copied.copied,
      onPublish: publish,
      onCopy: () => outcome.publishedGallery && copied.copy(outcome.publishedGallery.url),
      onOpenUrl: openInBrowser,
    },
  };

  return { cards };
}
